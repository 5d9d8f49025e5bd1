#pragma once
#include <QString>
#include <QStringView>

namespace tavlen {

// Character-level helpers shared by the Markdown parser, the inline parser,
// the syntax highlighter and the streaming reveal.
//
// Lengths and positions the user sees are counted in user-perceived
// characters (grapheme clusters); every index these helpers take or return
// is a UTF-16 offset into the text that sits on a cluster boundary. The
// common case (ASCII or Cyrillic letter followed by one) is decided in a few
// comparisons, so stepping through a whole answer stays cheap.
namespace MdChars {

// Text enters the chat with either line end; everything downstream (reveal,
// parser, highlighter) sees only line feeds: CR LF and a lone CR become LF.
// Returns the text untouched (and unshared copy-free) when it holds no CR.
QString normalizeLineEnds(const QString& text);

// The end (UTF-16 offset) of the user-perceived character that starts at
// `pos`; `pos` must be < s.size(). Never splits a surrogate pair, a letter
// from its combining marks, an emoji sequence joined by ZWJ or modifiers,
// a flag (pair of regional indicators) or a Hangul syllable block.
qsizetype nextBoundary(QStringView s, qsizetype pos);

// The code point that starts at `pos` (a lone surrogate stands for itself).
char32_t codePointAt(QStringView s, qsizetype pos);

// True when the character at `pos` is exactly the single ASCII character
// `ch` (not `ch` with marks attached to it).
bool isExactly(QStringView s, qsizetype pos, char16_t ch);

// Unicode Alphabetic property (letters, letter numbers, circled letters).
bool isLetter(char32_t cp);
// The code point has a Unicode numeric value: decimal digits, other digits,
// letter numbers (Roman numerals), fractions, and CJK numeral ideographs.
bool isNumeric(char32_t cp);
// Horizontal whitespace: tab and the space separators (Zs).
bool isHorizontalSpace(char32_t cp);
// Horizontal whitespace and line breaks (LF, VT, FF, CR, NEL, LS, PS).
bool isSpaceOrBreak(char32_t cp);

// `s` without horizontal whitespace at both ends.
QStringView trimmedSpaces(QStringView s);
// `s` without whitespace and line breaks at both ends.
QStringView trimmedSpacesAndBreaks(QStringView s);

// Number of user-perceived characters in `s`.
qsizetype count(QStringView s);

}  // namespace MdChars

}  // namespace tavlen
