/*
 * Splits UTF-16 text into the characters a reader sees, and sorts code points into letters,
 * numbers, spaces and breaks. The core is a boundary search that reads one code point, then keeps
 * taking what attaches to it; counting and the exact-match test are built on it. The rest are
 * tests on a single code point, which the trimming functions take as predicates. Nothing here
 * keeps state. Positions are offsets in 16-bit units, and a position passed in must lie inside the
 * view, except in `isExactly`, which checks the upper end itself.
 */
#include "chat/md_chars.h"

#include <QChar>
#include <algorithm>
#include <iterator>

namespace tavlen {

namespace MdChars {

namespace {

// No code point below U+0300 ever extends the character before it (CR LF
// aside), so a pair of such units is always a boundary.
constexpr char16_t kFirstExtender = 0x300;

bool isRegionalIndicator(char32_t cp) {
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

enum class Jamo { none, L, V, T, LV, LVT };

Jamo jamo(char32_t cp) {
    if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0xA960 && cp <= 0xA97C)) return Jamo::L;
    if ((cp >= 0x1160 && cp <= 0x11A7) || (cp >= 0xD7B0 && cp <= 0xD7C6)) return Jamo::V;
    if ((cp >= 0x11A8 && cp <= 0x11FF) || (cp >= 0xD7CB && cp <= 0xD7FB)) return Jamo::T;
    // Precomposed syllables come in runs of 28, the first of each run having no final consonant:
    // U+AC00 gives 0 and is LV, U+AC01 gives 1 and is LVT.
    if (cp >= 0xAC00 && cp <= 0xD7A3) return (cp - 0xAC00) % 28 == 0 ? Jamo::LV : Jamo::LVT;
    return Jamo::none;
}

// Whether `b` stays in the syllable block that `a` ends. Only neighbours are compared, so L, V, T
// in a row hold together through L-V and then V-T, while T followed by V splits.
bool joinsHangul(Jamo a, Jamo b) {
    switch (a) {
        case Jamo::L:
            return b == Jamo::L || b == Jamo::V || b == Jamo::LV || b == Jamo::LVT;
        case Jamo::V:
        case Jamo::LV:
            return b == Jamo::V || b == Jamo::T;
        case Jamo::T:
        case Jamo::LVT:
            return b == Jamo::T;
        default:
            return false;
    }
}

// Marks and joiners that attach to the character before them.
bool extends(char32_t cp) {
    if (cp == 0x200C || cp == 0x200D)  // joiners
        return true;
    if (cp >= 0x1F3FB && cp <= 0x1F3FF)  // skin-tone modifiers
        return true;
    if (cp >= 0xE0020 && cp <= 0xE007F)  // emoji tag sequences
        return true;
    if (cp >= 0xFF9E && cp <= 0xFF9F)  // half-width voicing marks
        return true;
    // The ranges above need their own tests because their categories are not marks; variation
    // selectors such as U+FE0F are, and are caught here.
    switch (QChar::category(cp)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return true;
        default:
            return false;
    }
}

bool isControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029;
}

// Must test for a pair exactly as `codePointAt` does, or a step would not match the code point
// read. An unpaired surrogate counts as one unit.
qsizetype unitsOf(QStringView s, qsizetype pos) {
    if (QChar::isHighSurrogate(s[pos].unicode()) && pos + 1 < s.size() && QChar::isLowSurrogate(s[pos + 1].unicode()))
        return 2;
    return 1;
}

// Numeric ideographs (Unihan primary, accounting and other numerals), sorted.
constexpr char32_t kCjkNumerals[] = {
    0x4E00, 0x4E03, 0x4E07, 0x4E09, 0x4E24, 0x4E5D, 0x4E8C, 0x4E94, 0x4E96, 0x4EAC, 0x4EBF, 0x4EDF, 0x4F0D, 0x4F70,
    0x5104, 0x5146, 0x5169, 0x516B, 0x516D, 0x5341, 0x5343, 0x5344, 0x5345, 0x534C, 0x53C1, 0x53C2, 0x53C3, 0x56DB,
    0x5793, 0x58F9, 0x5EFF, 0x5F0C, 0x5F0D, 0x5F0E, 0x5F10, 0x62FE, 0x634C, 0x67D2, 0x7396, 0x767E, 0x7695, 0x79ED,
    0x8086, 0x842C, 0x8CAE, 0x8CB3, 0x8D30, 0x9621, 0x962A, 0x9646, 0x964C, 0x9678, 0x96F6,
};

}  // namespace

// Text without a CR comes back as the same string, sharing its buffer. Otherwise "a\r\nb\rc"
// becomes "a\nb\nc", so offsets into the result may differ from those in the input.
QString normalizeLineEnds(const QString& text) {
    if (!text.contains(QLatin1Char('\r'))) return text;
    QString out;
    out.reserve(text.size());
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == QLatin1Char('\r')) {
            out += QLatin1Char('\n');
            if (i + 1 < n && p[i + 1] == QLatin1Char('\n')) ++i;
        } else {
            out += p[i];
        }
    }
    return out;
}

char32_t codePointAt(QStringView s, qsizetype pos) {
    const char16_t c = s[pos].unicode();
    if (QChar::isHighSurrogate(c) && pos + 1 < s.size() && QChar::isLowSurrogate(s[pos + 1].unicode()))
        return QChar::surrogateToUcs4(c, s[pos + 1].unicode());
    return c;
}

// Returns the offset just after the character that starts at `pos`. The result is always greater
// than `pos`, which is what lets loops over it end.
qsizetype nextBoundary(QStringView s, qsizetype pos) {
    const qsizetype n = s.size();
    const char16_t c = s[pos].unicode();
    if (c < kFirstExtender) {
        if (pos + 1 >= n) return n;
        const char16_t d = s[pos + 1].unicode();
        if (c == u'\r' && d == u'\n') return pos + 2;
        if (d < kFirstExtender) return pos + 1;
    }
    const char32_t base = codePointAt(s, pos);
    qsizetype j = pos + unitsOf(s, pos);
    // Nothing attaches to a control character, so a combining mark after a line feed starts a
    // character of its own.
    if (isControl(base)) return j;
    bool pairedFlag = false;
    char32_t prev = base;
    while (j < n) {
        const char16_t d = s[j].unicode();
        if (d < kFirstExtender) break;
        const char32_t cp = codePointAt(s, j);
        const qsizetype w = unitsOf(s, j);
        if (extends(cp)) {
            j += w;
            // A joiner glues the next pictograph into the same character.
            if (cp == 0x200D && j < n && s[j].unicode() >= kFirstExtender) {
                const char32_t nx = codePointAt(s, j);
                if (!isControl(nx) && QChar::category(nx) == QChar::Symbol_Other) {
                    // The pictograph becomes the new `prev` and the loop goes on, so its own
                    // modifiers and joiners are taken too: three pictographs of two units each
                    // with two joiners between them make one character of 8 units.
                    prev = nx;
                    j += unitsOf(s, j);
                    continue;
                }
            }
            prev = cp;
            continue;
        }
        // Flags pair up from the base: `j == pos + 2` holds only right after its two units. Four
        // indicators in a row therefore give two characters of 4 units each.
        if (isRegionalIndicator(base) && isRegionalIndicator(cp) && !pairedFlag && j == pos + 2) {
            pairedFlag = true;
            prev = cp;
            j += w;
            continue;
        }
        // Compares with the code point just before, not with the base, so a mark between two jamo
        // ends the syllable.
        const Jamo a = jamo(prev);
        if (a != Jamo::none && joinsHangul(a, jamo(cp))) {
            prev = cp;
            j += w;
            continue;
        }
        break;
    }
    return j;
}

// False when something attaches to `ch`: an asterisk followed by U+0301 is a different character.
// The cheap test of the next unit spares most calls the boundary search.
bool isExactly(QStringView s, qsizetype pos, char16_t ch) {
    if (pos >= s.size() || s[pos].unicode() != ch) return false;
    return pos + 1 >= s.size() || s[pos + 1].unicode() < kFirstExtender || nextBoundary(s, pos) == pos + 1;
}

bool isLetter(char32_t cp) {
    // Setting bit 0x20 folds upper case onto lower, so one range covers both.
    if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
    if (QChar::isLetter(cp) || QChar::category(cp) == QChar::Number_Letter) return true;
    // Circled and squared Latin letters carry the Alphabetic property too.
    return (cp >= 0x24B6 && cp <= 0x24E9) || (cp >= 0x1F130 && cp <= 0x1F149) || (cp >= 0x1F150 && cp <= 0x1F169) ||
           (cp >= 0x1F170 && cp <= 0x1F189);
}

bool isNumeric(char32_t cp) {
    if (cp < 0x80) return cp >= '0' && cp <= '9';
    if (QChar::isNumber(cp)) return true;
    // The search needs the table in ascending order; an entry out of place could make others go
    // unfound.
    return std::binary_search(std::begin(kCjkNumerals), std::end(kCjkNumerals), cp);
}

bool isHorizontalSpace(char32_t cp) {
    if (cp < 0x80) return cp == ' ' || cp == '\t';
    return QChar::category(cp) == QChar::Separator_Space;
}

bool isSpaceOrBreak(char32_t cp) {
    if (cp < 0x80) return cp == ' ' || (cp >= '\t' && cp <= '\r');
    return cp == 0x85 || cp == 0x2028 || cp == 0x2029 || QChar::category(cp) == QChar::Separator_Space;
}

namespace {
template <typename Pred>
QStringView trimmedBy(QStringView s, Pred pred) {
    qsizetype b = 0, e = s.size();
    // Every space and break character is a single BMP unit.
    while (b < e && pred(s[b].unicode())) ++b;
    while (e > b && pred(s[e - 1].unicode())) --e;
    // A view of only spaces ends with `b == e` and gives an empty one. The result points into the
    // caller's characters, so they must outlive it.
    return s.sliced(b, e - b);
}
}  // namespace

QStringView trimmedSpaces(QStringView s) {
    return trimmedBy(s, isHorizontalSpace);
}

QStringView trimmedSpacesAndBreaks(QStringView s) {
    return trimmedBy(s, isSpaceOrBreak);
}

qsizetype count(QStringView s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); i = nextBoundary(s, i)) ++n;
    return n;
}

}  // namespace MdChars

}  // namespace tavlen
