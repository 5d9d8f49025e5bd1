#include "service/text_cut.h"

#include <algorithm>

#include "service/grapheme_table.h"

namespace tavlen {

namespace {

// Grapheme_Cluster_Break, in tools/graphemes.py's order.
enum class Break : unsigned char { other, cr, lf, control, extend, zwj, regional, prepend, spacingMark, l, v, t, lv, lvt };
// Indic_Conjunct_Break.
enum class Conjunct : unsigned char { none, linker, consonant, extend };

struct Props {
    Break brk = Break::other;
    Conjunct conjunct = Conjunct::none;
    bool pictographic = false;
};

Props propsOf(char32_t c) {
    // Printable ASCII, the bulk of most texts, is all Other.
    if (c >= 0x20 && c < 0x7F) return {};
    const char32_t* end = GraphemeTable::kStarts + GraphemeTable::kRuns;
    const auto run = std::upper_bound(GraphemeTable::kStarts, end, c) - 1;
    const unsigned char p = GraphemeTable::kProps[run - GraphemeTable::kStarts];
    return {Break(p & 0xF), Conjunct((p >> 4) & 3), bool(p & 0x40)};
}

// The code point at `at` and the units it takes; a lone surrogate is one of
// its own (a Control to the rules).
char32_t pointAt(QStringView text, qsizetype at, qsizetype* units) {
    const char16_t u = text[at].unicode();
    if (QChar::isHighSurrogate(u) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(u, text[at + 1].unicode());
    }
    *units = 1;
    return u;
}

bool isControl(Break b) {
    return b == Break::control || b == Break::cr || b == Break::lf;
}

// A character that can go from before the ellipsis (or, a space only,
// after it): a cut reads the same without it. A space, a line break (CR LF
// is one), a stop of its own. Marks written before the character they
// belong to (an Arabic number sign, a Malayalam dot reph) join whatever
// follows them, a space or a stop too: such a character is read by what it
// ends in, and with nothing to go before it is loose too.
bool loose(QStringView text, qsizetype from, qsizetype to, bool marks) {
    qsizetype units = 0;
    while (from < to && propsOf(pointAt(text, from, &units)).brk == Break::prepend) from += units;
    const QStringView c = text.sliced(from, to - from);
    if (std::all_of(c.begin(), c.end(), [](QChar u) { return u.isSpace(); })) return true;
    return marks && c.size() == 1 && TextCut::endMark(c.front());
}

}  // namespace

qsizetype TextCut::clusterEnd(QStringView text, qsizetype from) {
    const qsizetype n = text.size();
    if (from >= n) return n;
    qsizetype units = 0;
    Props prev = propsOf(pointAt(text, from, &units));
    qsizetype at = from + units;
    // What the rules past the pairwise ones need to know of the character
    // so far: how many flag letters end it, whether it ends in an emoji and
    // its extenders (then a joiner), whether it ends in a consonant and the
    // marks after it (then a virama).
    int regional = prev.brk == Break::regional ? 1 : 0;
    enum class Emoji { none, seen, joined } emoji = prev.pictographic ? Emoji::seen : Emoji::none;
    enum class Indic { none, consonant, linked } indic =
        prev.conjunct == Conjunct::consonant ? Indic::consonant : Indic::none;
    while (at < n) {
        const Props cur = propsOf(pointAt(text, at, &units));
        bool join = false;
        if (prev.brk == Break::cr && cur.brk == Break::lf)
            join = true;
        else if (isControl(prev.brk) || isControl(cur.brk))
            join = false;
        else if (prev.brk == Break::l &&
                 (cur.brk == Break::l || cur.brk == Break::v || cur.brk == Break::lv || cur.brk == Break::lvt))
            join = true;
        else if ((prev.brk == Break::lv || prev.brk == Break::v) && (cur.brk == Break::v || cur.brk == Break::t))
            join = true;
        else if ((prev.brk == Break::lvt || prev.brk == Break::t) && cur.brk == Break::t)
            join = true;
        else if (cur.brk == Break::extend || cur.brk == Break::zwj || cur.brk == Break::spacingMark ||
                 prev.brk == Break::prepend)
            join = true;
        else if (indic == Indic::linked && cur.conjunct == Conjunct::consonant)
            join = true;
        else if (emoji == Emoji::joined && cur.pictographic)
            join = true;
        else if (prev.brk == Break::regional && cur.brk == Break::regional)
            join = regional % 2 == 1;
        if (!join) return at;

        regional = cur.brk == Break::regional ? regional + 1 : 0;
        if (cur.pictographic)
            emoji = Emoji::seen;
        else if (emoji == Emoji::seen && cur.brk == Break::zwj)
            emoji = Emoji::joined;
        else if (!(emoji == Emoji::seen && cur.brk == Break::extend))
            emoji = Emoji::none;
        if (cur.conjunct == Conjunct::consonant)
            indic = Indic::consonant;
        else if (cur.conjunct == Conjunct::linker && indic != Indic::none)
            indic = Indic::linked;
        else if (cur.conjunct != Conjunct::extend)
            indic = Indic::none;
        prev = cur;
        at += units;
    }
    return n;
}

QList<qsizetype> TextCut::places(QStringView text) {
    QList<qsizetype> out{0};
    for (qsizetype at = 0; at < text.size();) out << (at = clusterEnd(text, at));
    return out;
}

qsizetype TextCut::placeBefore(QStringView text, qsizetype at) {
    qsizetype place = 0;
    while (place < text.size()) {
        const qsizetype end = clusterEnd(text, place);
        if (end > at) break;
        place = end;
    }
    return place;
}

qsizetype TextCut::count(QStringView text) {
    qsizetype seen = 0;
    for (qsizetype at = 0; at < text.size(); at = clusterEnd(text, at)) ++seen;
    return seen;
}

bool TextCut::endMark(QChar c) {
    static const QString marks = QStringLiteral(".,:;!?\u2026\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B\uFF01\uFF1F"
                                                "\u060C\u061B\u061F\u06D4\u0964\u0965");
    return marks.contains(c);
}

bool TextCut::closingMark(QChar c) {
    static const QString marks = QStringLiteral(".!?\u2026\u3002\uFF0E\uFF01\uFF1F\u061F\u06D4\u0964\u0965");
    return marks.contains(c);
}

bool TextCut::prepended(char32_t c) {
    return propsOf(c).brk == Break::prepend;
}

QString TextCut::fitted(const QString& text, const Fits& fits, Qt::TextElideMode mode, bool more) {
    if (mode == Qt::ElideNone || (!more && fits(text))) return text;
    const QString ellipsis{QChar(kEllipsis)};
    if (!fits(ellipsis)) return {};
    const QList<qsizetype> at = places(text);
    const qsizetype n = at.size() - 1;
    // The text with its first `head` and last `tail` characters kept.
    const auto cut = [&](qsizetype head, qsizetype tail) {
        qsizetype h = head;
        while (h > 0 && loose(text, at[h - 1], at[h], true)) --h;
        qsizetype t = n - tail;
        while (t < n && loose(text, at[t], at[t + 1], false)) ++t;
        return text.first(at[h]) + ellipsis + text.sliced(at[t]);
    };
    const auto keeping = [&](qsizetype kept) {
        switch (mode) {
            case Qt::ElideLeft:
                return cut(0, kept);
            case Qt::ElideMiddle:
                return cut(kept - kept / 2, kept / 2);
            default:
                return cut(kept, 0);
        }
    };
    // The most characters kept that fit: a cut that keeps more is never
    // narrower, so the first that does not fit ends the search.
    qsizetype lo = 0, hi = more ? n : n - 1;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo + 1) / 2;
        if (fits(keeping(mid)))
            lo = mid;
        else
            hi = mid - 1;
    }
    return keeping(lo);
}

QString TextCut::counted(const QString& text, qsizetype most) {
    if (most <= 0) return {};
    // A character is at least one unit: a text this short fits.
    if (text.size() <= most) return text;
    return fitted(text, [most](const QString& s) { return count(s) <= most; });
}

}  // namespace tavlen
