// The code highlighter: tokens of the one small lexer, by language.
#include <gtest/gtest.h>

#include "chat/highlighter.h"
#include "markdown_test_print.h"

using namespace tavlen;

namespace {

using Highlighter::Token;

// The defaulted comparison takes text and token together, so a right split with a wrong colour
// still fails.
struct Tok {
    QString text;
    Token token;
    bool operator==(const Tok&) const = default;
};

// There is no default label, so a compiler that warns about unhandled enumerators can point here
// when a token is added.
const char* name(Token t) {
    switch (t) {
        case Token::plain:
            return "plain";
        case Token::comment:
            return "comment";
        case Token::string:
            return "string";
        case Token::number:
            return "number";
        case Token::keyword:
            return "keyword";
        case Token::builtin:
            return "builtin";
        case Token::call:
            return "call";
    }
    return "?";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Tok. A
// failed comparison then prints entries such as keyword"let".
void PrintTo(const Tok& t, std::ostream* os) {
    *os << name(t.token) << "\"" << t.text.toStdString() << "\"";
}

// Turns the spans into pieces of text and checks on the way that they leave no gap, overlap or
// missing tail. The pieces are cut from the result's text, not from the input, because line breaks
// are normalised and offsets may differ: "a // b\r\nc" comes back one character shorter.
std::vector<Tok> tokens(const QString& code, const QString& lang) {
    const Highlighter::Result r = Highlighter::highlight(code, lang);
    std::vector<Tok> out;
    qsizetype at = 0;
    QString joined;
    for (const Highlighter::Span& s : r.spans) {
        EXPECT_EQ(s.start, at) << "spans must tile the code";
        at += s.length;
        out.push_back({r.text.sliced(s.start, s.length), s.token});
        joined += out.back().text;
    }
    EXPECT_EQ(joined, r.text);
    return out;
}

// Short names keep each expected token list in the table below readable on a line.
constexpr Token P = Token::plain, C = Token::comment, S = Token::string, N = Token::number, K = Token::keyword,
                B = Token::builtin, F = Token::call;

struct LexCase {
    const char* name;
    QString code;
    QString lang;
    std::vector<Tok> want;
};

TEST(HighlightLexer, TokensByLanguage) {
    // Neighbouring plain characters are expected as one span, so "x1 _2" is a single entry and " =
    // " keeps its spaces. A quoted string cut off by a line feed includes that line feed, while a
    // line comment stops before it.
    const LexCase cases[] = {
        {"empty", "", "ts", {}},
        {"call and number",
         "let x = foo(1)",
         "ts",
         {{"let", K}, {" x = ", P}, {"foo", F}, {"(", P}, {"1", N}, {")", P}}},
        {"hash comment in python", "# note", "Python", {{"# note", C}}},
        {"hash is plain in js", "# note", "js", {{"# note", P}}},
        {"sql dash comment", "-- note", "SQL", {{"-- note", C}}},
        {"dashes plain elsewhere", "-- note", "ts", {{"-- note", P}}},
        {"line comment stops at line feed", "a // b\nc", "", {{"a ", P}, {"// b", C}, {"\nc", P}}},
        {"slashes comment in python too", "x // y", "py", {{"x ", P}, {"// y", C}}},
        {"open block comment", "/* open\nstill", "c", {{"/* open\nstill", C}}},
        {"empty block comment", "/**/x", "c", {{"/**/", C}, {"x", P}}},
        {"slash star slash", "/*/", "c", {{"/*/", C}}},
        {"escaped quote", R"("a\"b" c)", "js", {{R"("a\"b")", S}, {" c", P}}},
        {"quote backslash quote newline", "\"\\\"\nx", "js", {{"\"\\\"\n", S}, {"x", P}}},
        {"unterminated string ends with its line", "'abc\nd", "py", {{"'abc\n", S}, {"d", P}}},
        {"backtick string spans lines", "`a\nb` c", "js", {{"`a\nb`", S}, {" c", P}}},
        {"empty string", "\"\"", "js", {{"\"\"", S}}},
        {"word with digit", "x1 _2", "", {{"x1 _2", P}}},
        {"digit grouping", "2_000", "", {{"2_000", N}}},
        {"hex cut at x", "0xff", "", {{"0x", N}, {"ff", P}}},
        {"exponent", "1.5e3", "", {{"1.5", N}, {"e3", P}}},
        {"sql upper and lower",
         "SELECT select Select",
         "sql",
         {{"SELECT", K}, {" ", P}, {"select", K}, {" Select", P}}},
        {"builtins", "None True none", "py", {{"None", B}, {" ", P}, {"True", B}, {" none", P}}},
        {"space before paren is no call", "foo (1)", "", {{"foo (", P}, {"1", N}, {")", P}}},
        {"dollar word", "$HOME @dec(x)", "sh", {{"$HOME ", P}, {"@dec", F}, {"(x)", P}}},
        {"apostrophe in prose", "it's fine\nok", "", {{"it", P}, {"'s fine\n", S}, {"ok", P}}},
        {"cyrillic words", "функция(x)", "", {{"функция", F}, {"(x)", P}}},
        {"accented letter is one character", "cafe\u0301(1)", "", {{"cafe\u0301", F}, {"(", P}, {"1", N}, {")", P}}},
        {"crlf is normalised", "a // b\r\nc", "", {{"a ", P}, {"// b", C}, {"\nc", P}}},
        {"lone cr is normalised", "# x\ry", "sh", {{"# x", C}, {"\ny", P}}},
    };
    for (const LexCase& c : cases) EXPECT_EQ(tokens(c.code, c.lang), c.want) << c.name;
}

// A long code block is coloured a part at a time, each part from where
// the one before left: cut at any line start, the parts colour every
// character as the whole does, a comment or string that spans the cut too.
TEST(HighlightLexer, PartsFromLineStartsColourAsTheWhole) {
    // None of these codes has a carriage return, so normalising changes no offset and the spans of
    // the whole can be compared with parts addressed in the source. Keep it so when adding a case.
    const struct {
        const char* name;
        QString code;
        QString lang;
    } kCodes[] = {
        {"block comment over lines", "a = 1\n/* one\ntwo\n\nthree */ b(2)\nc", "c"},
        {"unclosed block comment", "x\n/* open\nstill\nmore", "c"},
        {"backtick string over lines", "let s = `one\ntwo ${x}\n` + f(3)\nend", "js"},
        {"escaped line feed in a string", "s = \"one\\\ntwo\" + 'x\n'\ny", "js"},
        {"string ended by its line", "a = 'open\nb = 2\n# c", "py"},
        {"sql comments and words", "SELECT 1 -- one\nFROM t\n/* x\n*/ WHERE", "sql"},
    };
    for (const auto& c : kCodes) {
        SCOPED_TRACE(c.name);
        const Highlighter::Result whole = Highlighter::highlight(c.code, c.lang);
        // The colour of every character, from the whole and from the parts.
        auto paint = [&](const std::vector<Highlighter::Span>& spans, std::vector<Token>& out) {
            // Writes by absolute position without a bounds check, so spans of a part must count
            // from the start of the whole code, not of the part.
            for (const Highlighter::Span& s : spans)
                for (qsizetype i = s.start; i < s.start + s.length; ++i) out[size_t(i)] = s.token;
        };
        std::vector<Token> want(size_t(c.code.size()), Token::plain);
        paint(whole.spans, want);
        // Offsets at which a part may begin: zero and the character after each line feed.
        std::vector<qsizetype> starts{0};
        for (qsizetype i = 0; i < c.code.size(); ++i)
            if (c.code[i] == QLatin1Char('\n')) starts.push_back(i + 1);
        for (size_t every = 1; every <= starts.size(); ++every) {
            std::vector<Token> got(size_t(c.code.size()), Token::plain);
            // Fresh for each part size, then handed from part to part in source order. It is what
            // tells a part that it begins inside a comment or string opened earlier.
            Highlighter::Carry carry;
            for (size_t k = 0; k < starts.size(); k += every) {
                // The last part may hold fewer lines and ends with the code.
                const qsizetype to = k + every < starts.size() ? starts[k + every] : c.code.size();
                paint(Highlighter::highlightPart(c.code, starts[k], to, c.lang, carry), got);
            }
            EXPECT_EQ(got, want) << "parts of " << every << " lines";
        }
    }
}

TEST(HighlightLexer, WordSetsHaveTheirSizes) {
    // Adding or removing a word changes these counts, so they must be updated along with the sets.
    EXPECT_EQ(Highlighter::keywords().size(), 94);
    EXPECT_EQ(Highlighter::builtins().size(), 21);
}

TEST(HighlightLexer, HostileCodeKeepsEveryCharacter) {
    QString lines;
    for (int i = 0; i < 10000; ++i) lines += QStringLiteral("x = \"unterminated %1\n").arg(i);
    // Two spans a line: the plain "x = " and the string, which runs through its line feed. Ten
    // thousand lines give 20000, so no open quote leaks into the next line.
    EXPECT_EQ(Highlighter::highlight(lines, "py").spans.size(), 20000u);
    const QString quotes(100000, QLatin1Char('"'));
    // Only the text is compared here; how the quotes pair up is left open.
    EXPECT_EQ(Highlighter::highlight(quotes, "").text, quotes);
    const QString stars = QStringLiteral("/*") + QString(100000, QLatin1Char('*'));
    // No slash follows the stars, so the comment never closes and remains one span to the end.
    EXPECT_EQ(Highlighter::highlight(stars, "").spans.size(), 1u);
    const QString marks = QStringLiteral("a") + QString(50000, QChar(0x301));
    // The combining marks belong to the letter before them, so the whole input is one plain word.
    EXPECT_EQ(Highlighter::highlight(marks, "").spans.size(), 1u);
}

}  // namespace
