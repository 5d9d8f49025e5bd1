#include "service/outside_words.h"

#include <algorithm>

#include "service/text_cut.h"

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
    return TextCut::counted(shown(text, Lines::join), most);
}

QString OutsideWords::briefSentence(const QString& text, qsizetype most) {
    const QString words = brief(text, most);
    if (words.endsWith(QChar(TextCut::kEllipsis))) return words;
    // The words without the spaces and marks they end on, nor a mark that
    // goes before a character (it joins what follows it: the stop).
    qsizetype core = words.size();
    QString end;
    while (core > 0) {
        const QChar c = words.at(core - 1);
        const bool pair = c.isLowSurrogate() && core >= 2 && words.at(core - 2).isHighSurrogate();
        const char32_t point = pair ? QChar::surrogateToUcs4(words.at(core - 2), c) : c.unicode();
        if (TextCut::prepended(point)) {
            core -= pair ? 2 : 1;
        } else if (c.isSpace() || TextCut::endMark(c)) {
            end.prepend(c);
            --core;
        } else {
            break;
        }
    }
    if (core == 0) return QString();
    // Marks of their own that close the sentence ("?!", "...") stay as they
    // are; one that leaves it open, or a space among them, gives way to the
    // last that closes it, else to a full stop.
    if (!end.isEmpty() && std::all_of(end.begin(), end.end(), TextCut::closingMark)) return words.first(core) + end;
    QChar mark = QLatin1Char('.');
    for (const QChar c : end)
        if (TextCut::closingMark(c)) mark = c;
    return words.first(core) + mark;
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
