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

// The word sets, built once on first use, compared case-sensitively.
const QSet<QStringView>& keywords();
const QSet<QStringView>& builtins();

}  // namespace Highlighter

}  // namespace tavlen
