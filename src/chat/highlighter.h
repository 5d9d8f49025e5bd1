#pragma once
#include <QSet>
#include <QString>
#include <QStringView>
#include <vector>

namespace tavlen {

// Colours the code of a fenced code block: one small lexer for every
// language, a single left-to-right pass that finds comments, string
// literals, numbers, keywords, builtin words and names of called functions.
// "#" starts a comment in the shell-like languages and "--" in SQL; "//" and
// "/*" everywhere. Any prefix of a program is accepted (unterminated strings
// and comments run to the end of their line or of the code).
//
// The result keeps the code's characters exactly, in order; each span names
// its token, and `color` maps a token to its colour token of the design.
namespace Highlighter {

enum class Token : quint8 {
    plain,    // T.fg
    comment,  // T.hlComment
    string,   // T.hlString
    number,   // T.hlBuiltin
    keyword,  // T.hlKeyword
    builtin,  // T.hlBuiltin
    call,     // T.hlStrong: a name directly followed by "("
};

struct Span {
    qsizetype start = 0;   // UTF-16 offset into Result::text
    qsizetype length = 0;  // UTF-16 units
    Token token = Token::plain;

    bool operator==(const Span&) const = default;
};

struct Result {
    QString text;             // the code, line ends normalised to LF
    std::vector<Span> spans;  // cover `text` in order; plain neighbours merged
};

// Line ends are normalised (CR LF and CR become LF) before lexing.
Result highlight(const QString& code, const QString& lang);

// What the lexer is inside of where a part of the code starts: nothing, a
// block comment, or a string opened by `quote`.
struct Carry {
    enum : quint8 { none, comment, string } in = none;
    char16_t quote = 0;

    bool operator==(const Carry&) const = default;
};

// Colours `code[from, to)` (line feeds only), going on from `carry` at
// `from`, and leaves in `carry` what the lexer is inside of at `to`: a long
// code block is coloured a part at a time, each part from where the one
// before it left. Spans are counted from the start of `code`; a part that
// starts or ends inside a line (one longer than a part) may colour a word
// or number cut there as two.
std::vector<Span> highlightPart(QStringView code, qsizetype from, qsizetype to, const QString& lang, Carry& carry);

// The word sets, built once on first use, compared case-sensitively.
const QSet<QStringView>& keywords();
const QSet<QStringView>& builtins();

}  // namespace Highlighter

}  // namespace tavlen
