#include "service/outside_words.h"

#include <QTextBoundaryFinder>

namespace tavlen {

namespace {

enum class Kind { plain, lineBreak, space, drop, unreadable };

bool noncharacter(char32_t c) {
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

Kind kindOf(char32_t c) {
    if (c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029) return Kind::lineBreak;
    if (c == u'\t') return Kind::space;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return Kind::drop;
    // The bidirectional marks, embeddings, overrides and isolates.
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
        return Kind::drop;
    // A byte-order mark and the interlinear annotation marks draw nothing.
    if (c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB)) return Kind::drop;
    if (c == 0xFFFD || noncharacter(c) || QChar::isSurrogate(c)) return Kind::unreadable;
    return Kind::plain;
}

// Calls `f(codePoint, kind, units)` for each code point of `text`; a lone
// surrogate is a code point of its own.
template <class F>
void eachPoint(const QString& text, F&& f) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            const char32_t c = QChar::surrogateToUcs4(u, text.at(i + 1).unicode());
            f(c, kindOf(c), QStringView(text).mid(i, 2));
            ++i;
        } else {
            f(char32_t(u), kindOf(u), QStringView(text).mid(i, 1));
        }
    }
}

// The marks that end a stretch of words; one of them is enough.
const QString kEndMarks = QStringLiteral(".,:;!?\u2026");

// The code point that starts at `at`, a lone surrogate as itself.
char32_t pointAt(const QString& text, qsizetype at) {
    const char16_t u = text.at(at).unicode();
    if (QChar::isHighSurrogate(u) && at + 1 < text.size() && QChar::isLowSurrogate(text.at(at + 1).unicode()))
        return QChar::surrogateToUcs4(u, text.at(at + 1).unicode());
    return u;
}

// The code point that ends just before `at`.
char32_t pointBefore(const QString& text, qsizetype at) {
    const char16_t u = text.at(at - 1).unicode();
    if (QChar::isLowSurrogate(u) && at >= 2 && QChar::isHighSurrogate(text.at(at - 2).unicode()))
        return QChar::surrogateToUcs4(text.at(at - 2).unicode(), u);
    return u;
}

bool regionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// Whether a cut at `at` would part what draws as one character. Qt 6.4's
// grapheme finder, after some Indic and Thai letters, places a boundary
// after nearly every code unit for a while: between the halves of a
// surrogate pair, inside an emoji sequence, between a flag's two letters,
// an emoji and its skin tone, a character and its accent.
bool partsACharacter(const QString& text, qsizetype at) {
    if (at <= 0 || at >= text.size()) return false;
    if (text.at(at - 1).isHighSurrogate() && text.at(at).isLowSurrogate()) return true;
    const char32_t next = pointAt(text, at), before = pointBefore(text, at);
    // A joiner glues what stands on both its sides.
    if (next == 0x200D || before == 0x200D) return true;
    // Variation selectors and the tags of a subdivision flag.
    if ((next >= 0xFE00 && next <= 0xFE0F) || (next >= 0xE0100 && next <= 0xE01EF)) return true;
    if (next >= 0xE0020 && next <= 0xE007F) return true;
    // Skin tones.
    if (next >= 0x1F3FB && next <= 0x1F3FF) return true;
    // Accents and other combining marks (the keycap's enclosing mark too).
    const QChar::Category category = QChar::category(next);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing)
        return true;
    // The second letter of a flag: an odd run of regional indicators ends
    // before it.
    if (regionalIndicator(next)) {
        int run = 0;
        for (qsizetype i = at; i >= 2 && regionalIndicator(pointBefore(text, i)); i -= 2) ++run;
        return run % 2 == 1;
    }
    return false;
}

}  // namespace

QString OutsideWords::shown(const QString& text, Lines lines) {
    QString out;
    out.reserve(text.size());
    bool afterCr = false;
    eachPoint(text, [&](char32_t c, Kind kind, QStringView units) {
        const bool crLf = afterCr && c == u'\n';
        afterCr = c == u'\r';
        switch (kind) {
            case Kind::plain:
                out.append(units);
                break;
            case Kind::lineBreak:
                if (!crLf) out.append(lines == Lines::keep ? QLatin1Char('\n') : QLatin1Char(' '));
                break;
            case Kind::space:
                out.append(QLatin1Char(' '));
                break;
            case Kind::drop:
                break;
            case Kind::unreadable:
                if (!out.endsWith(QChar(QChar::ReplacementCharacter))) out.append(QChar(QChar::ReplacementCharacter));
                break;
        }
    });
    return out.trimmed();
}

QString OutsideWords::brief(const QString& text, qsizetype most) {
    const QString words = shown(text, Lines::join);
    // A character is at least one UTF-16 unit: words this short fit.
    if (words.size() <= most) return words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, words);
    qsizetype end = 0, seen = 0;
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        if (partsACharacter(words, at)) continue;
        if (at == words.size() && seen + 1 <= most) return words;
        if (++seen > most - 1) break;
        end = at;
    }
    // The ellipsis is the cut's one mark: a stop the words made just before
    // it goes.
    QString kept = words.first(end).trimmed();
    while (!kept.isEmpty() && kEndMarks.contains(kept.back())) kept.chop(1);
    return kept.trimmed() + QChar(0x2026);
}

QString OutsideWords::briefSentence(const QString& text, qsizetype most) {
    QString words = brief(text, most);
    static const QString closing = QStringLiteral(".!?\u2026");
    if (words.isEmpty() || closing.contains(words.back())) return words;
    // A sentence the words leave open (a colon, a comma) is closed in its
    // place.
    if (kEndMarks.contains(words.back())) words = words.chopped(1).trimmed();
    return words.isEmpty() ? words : words + QLatin1Char('.');
}

QString OutsideWords::logged(const QString& text) {
    QString out;
    out.reserve(text.size());
    eachPoint(text, [&](char32_t c, Kind kind, QStringView units) {
        if (kind == Kind::plain && c != u'\\') {
            out.append(units);
            return;
        }
        for (const QChar u : units)
            out.append(QStringLiteral("\\u%1").arg(u.unicode(), 4, 16, QLatin1Char('0')));
    });
    return out;
}

}  // namespace tavlen
