#pragma once
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>

namespace tavlen {

// The one cut of every text the window shortens, painted labels and another
// party's words alike. A text is cut only between user-perceived characters
// (Unicode's extended grapheme clusters, found here by Unicode's own rules
// from tools/graphemes.py's table, Indic conjuncts included: Qt 6.4's finder
// parts flags, Thai and Lao vowels, prepended marks and more), and a cut
// text shows one mark where it was cut, the ellipsis, with no space and no
// stop, comma, colon, "!" or "?" of its own just before it.
namespace TextCut {

inline constexpr char16_t kEllipsis = 0x2026;

// Where the user-perceived character that starts at `from` ends.
qsizetype clusterEnd(QStringView text, qsizetype from);
// Every place a cut may fall, rising: 0, then each character's end.
QList<qsizetype> places(QStringView text);
// The last place a cut may fall at or before `at`.
qsizetype placeBefore(QStringView text, qsizetype at);
// The number of user-perceived characters in `text`.
qsizetype count(QStringView text);

// Whether a text shown in place of the whole fits where it goes.
using Fits = std::function<bool(const QString&)>;

// The longest cut of `text` that `fits`: its start (`Qt::ElideRight`), its
// end (`ElideLeft`) or both (`ElideMiddle`) kept, joined by the ellipsis;
// the text itself where it fits whole, unless `more` says it goes on past
// what was given; nothing where not even the ellipsis fits. A text cut at
// its end loses the spaces and marks before the ellipsis, one kept from its
// start loses the spaces after it.
QString fitted(const QString& text, const Fits& fits, Qt::TextElideMode mode = Qt::ElideRight, bool more = false);
// `text` in at most `most` user-perceived characters, the ellipsis of a cut
// counted among them.
QString counted(const QString& text, qsizetype most);

// Whether `c` is a mark that ends a stretch of words (a stop, a comma, a
// colon, "!", "?", the ellipsis, in any script): one is enough before the
// ellipsis or another mark.
bool endMark(QChar c);
// Whether `c` closes a sentence ("." "!" "?" "…" in any script).
bool closingMark(QChar c);
// Whether `c` is written before the character it belongs to (an Arabic
// number sign, a Malayalam dot reph): it joins whatever follows it.
bool prepended(char32_t c);

}  // namespace TextCut

}  // namespace tavlen
