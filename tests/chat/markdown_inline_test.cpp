// The inline Markdown of one block: visible text and runs of style.
#include <gtest/gtest.h>

#include "chat/markdown_inline.h"
#include "markdown_test_print.h"

using namespace tavlen;

namespace {

using namespace MarkdownInline;

// A run written as (visible text, style, link destination or "").
struct Piece {
    // A case may stop after any field: {"a "} is plain text with no link, {"b", Strong} a styled
    // run with no link.
    QString text;
    quint8 style = Plain;
    QString link;
    // EXPECT_EQ on two vectors of pieces needs this operator; pieces match when text, style and
    // link are all equal.
    bool operator==(const Piece&) const = default;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of Piece. The style is a quint8 and goes through int, because a stream would write it as a
// character.
void PrintTo(const Piece& p, std::ostream* os) {
    *os << "{\"" << p.text.toStdString() << "\" style=" << int(p.style) << " link=" << p.link.toStdString() << "}";
}

// Flattens a parse result into a list that a case can spell out, resolving link indexes to
// addresses, and checks on the way that the runs cover the text without a gap or an overlap.
std::vector<Piece> pieces(const Text& t) {
    std::vector<Piece> out;
    qsizetype at = 0;
    for (const Run& r : t.runs) {
        // The lengths added up so far give the place where this run has to start: "a **b** c"
        // shows "a b c", with runs starting at 0, 2 and 3.
        EXPECT_EQ(r.start, at) << "runs must tile the text";
        at += r.length;
        // A run holds an index into the links, and a negative one means no link. The empty QString
        // then matches the default of Piece::link.
        out.push_back({t.text.sliced(r.start, r.length), r.style, r.link >= 0 ? t.links.at(r.link) : QString()});
    }
    // Catches text left over behind the last run. Empty text without runs passes as 0 == 0 and
    // gives an empty list, which the "empty" case expects.
    EXPECT_EQ(at, t.text.size());
    return out;
}

struct InlineCase {
    const char* name;
    QString source;
    std::vector<Piece> want;
};

TEST(MarkdownInline, CasesOfTheDialect) {
    // Neighbouring cases mark the borders of the dialect. In "**a*" one star closes, so one
    // opening star pairs with it and the other stays visible before the emphasised "a". A complete
    // link with a refused address, such as /local/path, loses its brackets and leaves the label as
    // plain text, while a link that never closes keeps its source characters.
    const InlineCase cases[] = {
        {"plain", "just text", {{"just text"}}},
        {"empty", "", {}},
        {"strong", "a **b** c", {{"a "}, {"b", Strong}, {" c"}}},
        {"strong underscores", "__b__", {{"b", Strong}}},
        {"emphasis", "*e* and _f_", {{"e", Emphasis}, {" and "}, {"f", Emphasis}}},
        {"strong emphasis", "***x***", {{"x", Strong | Emphasis}}},
        {"intraword underscores stay", "snake_case_name", {{"snake_case_name"}}},
        {"intraword stars work", "un*frigging*believable", {{"un"}, {"frigging", Emphasis}, {"believable"}}},
        {"spaced stars are text", "2 * 3 * 4", {{"2 * 3 * 4"}}},
        {"left-over star", "**a*", {{"*"}, {"a", Emphasis}}},
        {"unclosed strong", "**bold", {{"**bold"}}},
        {"strike", "~~gone~~ kept", {{"gone", Strike}, {" kept"}}},
        {"code span", "use `any` here", {{"use "}, {"any", Code}, {" here"}}},
        {"code keeps stars", "`a*b*c`", {{"a*b*c", Code}}},
        {"double backticks", "`` a`b ``", {{"a`b", Code}}},
        {"unclosed backtick", "`open", {{"`open"}}},
        {"code inside strong", "**`x` y**", {{"x", Code | Strong}, {" y", Strong}}},
        {"link",
         "see [docs](https://tavlen.example/d) now",
         {{"see "}, {"docs", Plain, "https://tavlen.example/d"}, {" now"}}},
        {"strong link", "[**b**](http://x.example)", {{"b", Strong, "http://x.example"}}},
        {"image is its alt text, inert", "see ![a cat](http://x.example/c.png) here", {{"see a cat here"}}},
        {"image inside a link",
         "[![logo](http://i.example/l.png)](http://x.example)",
         {{"logo", Plain, "http://x.example"}}},
        {"escaped bang keeps the link", "\\![a](http://x.example)", {{"!"}, {"a", Plain, "http://x.example"}}},
        {"bang without a link stays", "wow![a] b", {{"wow![a] b"}}},
        {"link with title", "[t](https://a.example \"Title\")", {{"t", Plain, "https://a.example"}}},
        {"link with parens", "[w](https://w.example/a_(b))", {{"w", Plain, "https://w.example/a_(b)"}}},
        {"mailto", "[mail](mailto:a@b.example)", {{"mail", Plain, "mailto:a@b.example"}}},
        {"other scheme is plain", "[x](javascript:alert(1))", {{"x"}}},
        {"relative address is plain", "[x](/local/path)", {{"x"}}},
        {"file scheme is plain", "[x](file:///etc/passwd)", {{"x"}}},
        {"broken link", "[broken](http://x", {{"[broken](http://x"}}},
        {"label without address", "[just brackets]", {{"[just brackets]"}}},
        {"links do not nest",
         "[a [b](https://x.example) c](https://y.example)",
         {{"[a "}, {"b", Plain, "https://x.example"}, {" c](https://y.example)"}}},
        {"autolink", "<https://tavlen.example>", {{"https://tavlen.example", Plain, "https://tavlen.example"}}},
        {"email autolink", "<me@tavlen.example>", {{"me@tavlen.example", Plain, "mailto:me@tavlen.example"}}},
        {"other autolink is text", "<ftp://x.example>", {{"<ftp://x.example>"}}},
        {"html is text", "<b>x</b> &amp;", {{"<b>x</b> &amp;"}}},
        {"escapes", "\\*not\\* \\`code\\`", {{"*not* `code`"}}},
        {"backslash before a letter stays", "C:\\Users\\me", {{"C:\\Users\\me"}}},
        {"whitespace verbatim", "a  b\n  c\t**d**", {{"a  b\n  c\t"}, {"d", Strong}}},
        {"cyrillic", "**жирный** текст", {{"жирный", Strong}, {" текст"}}},
        {"emoji kept", "👍🏽 *ок*", {{"👍🏽 "}, {"ок", Emphasis}}},
    };
    // EXPECT lets the remaining cases run after a failure, and the message carries the name and
    // the source because the loop gives each case the same line.
    for (const InlineCase& c : cases) EXPECT_EQ(pieces(parse(c.source)), c.want) << c.name << ": " << c.source.toStdString();
}

// The scheme is matched without regard to case, and "mailto:" with nothing behind it is refused,
// as are an empty address and an app's own scheme.
TEST(MarkdownInline, OnlyWebAndMailAddressesOpen) {
    EXPECT_TRUE(isOpenable(u"https://tavlen.example"));
    EXPECT_TRUE(isOpenable(u"HTTP://tavlen.example"));
    EXPECT_TRUE(isOpenable(u"mailto:a@b.example"));
    EXPECT_FALSE(isOpenable(u"mailto:"));
    EXPECT_FALSE(isOpenable(u"javascript:alert(1)"));
    EXPECT_FALSE(isOpenable(u"tavlen://open"));
    EXPECT_FALSE(isOpenable(u"file:///etc"));
    EXPECT_FALSE(isOpenable(u""));
}

TEST(MarkdownInline, LinkAtFindsTheDestinationUnderAnOffset) {
    // Offsets count in the visible text, not in the source. In "go here now" the label takes 3 to
    // 6, so 2 and 7, the spaces around it, have no link, and 100 lies past the end and gives an
    // empty string.
    const Text t = parse(u"go [here](https://a.example) now");
    EXPECT_EQ(t.text, "go here now");
    EXPECT_EQ(t.linkAt(2), QString());
    EXPECT_EQ(t.linkAt(3), "https://a.example");
    EXPECT_EQ(t.linkAt(6), "https://a.example");
    EXPECT_EQ(t.linkAt(7), QString());
    EXPECT_EQ(t.linkAt(100), QString());
}

// Long runs of markup characters keep every character and come back at once
// (the parser is linear; a quadratic one would take minutes here).
TEST(MarkdownInline, HostileRunsStayVerbatim) {
    for (const char ch : {'*', '_', '[', ']', '`', '~', '<', '\\'}) {
        // One character repeated leaves nothing to mark up: the openers never meet content or a
        // matching closer.
        const QString run(50000, QLatin1Char(ch));
        const Text t = parse(run);
        // Backslashes are the exception, since each one escapes the next: 50000 in the source make
        // 25000 pairs, and a pair shows one backslash.
        if (ch == '\\')
            EXPECT_EQ(t.text, QString(25000, QLatin1Char('\\'))) << ch;
        else
            EXPECT_EQ(t.text, run) << ch;
    }
    QString mixed;
    // Each repeat opens a label, an address and an autolink without completing any, so nothing may
    // be dropped and the visible size has to equal the source size.
    for (int i = 0; i < 20000; ++i) mixed += QStringLiteral("[a](](<x");
    EXPECT_EQ(parse(mixed).text.size(), mixed.size());
    QString nested;
    // Openers come first and closers after, which makes the nesting as deep as the input allows.
    // Strong inside strong is still the one flag, so the first run has exactly that style.
    for (int i = 0; i < 20000; ++i) nested += QStringLiteral("**a ");
    for (int i = 0; i < 20000; ++i) nested += QStringLiteral(" a**");
    const Text t = parse(nested);
    EXPECT_EQ(t.runs.front().style, Strong);
    QString ticks;
    // The runs have lengths 1 to 399, each a different one. A code span closes at a run as long as
    // its opener, so none finds a partner and the whole text stays as it was.
    for (int i = 1; i < 400; ++i) ticks += QString(i, QLatin1Char('`')) + QLatin1Char('x');
    EXPECT_EQ(parse(ticks).text, ticks);
}

}  // namespace

namespace {

// Random mixes of markup characters: runs always tile the visible text, the
// visible text never grows, and every link is an openable address.
TEST(MarkdownInline, RandomMarkupKeepsItsShape) {
    const QString alphabet = QStringLiteral("*_~`[]()<>\\!:/ ahttps\n.@ж👍");
    // The fixed seed gives the same documents on each run, so a failure can be repeated. The
    // arithmetic is unsigned and wraps at 32 bits by definition.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped before
        // the callers take a remainder.
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        QString s;
        const int len = int(next() % 60);
        for (int i = 0; i < len; ++i) {
            // The index counts UTF-16 units, and the thumb at the end of the alphabet has two.
            // Landing on either half adds both, so a text of up to 59 picks can be longer than 59
            // units.
            const int k = int(next() % alphabet.size());
            // Keep surrogate pairs whole.
            if (alphabet[k].isLowSurrogate())
                s += alphabet.mid(k - 1, 2);
            else if (alphabet[k].isHighSurrogate())
                s += alphabet.mid(k, 2);
            else
                s += alphabet[k];
        }
        const MarkdownInline::Text t = MarkdownInline::parse(s);
        // Marks and backslashes may vanish but nothing is added; the "mailto:" put before a bare
        // mail address goes into the link and not into the text. The source is printed because the
        // documents have no names.
        ASSERT_LE(t.text.size(), s.size()) << s.toStdString();
        qsizetype at = 0;
        for (const MarkdownInline::Run& r : t.runs) {
            ASSERT_EQ(r.start, at) << s.toStdString();
            // An empty run would pass the tiling checks unnoticed, as it does not move the
            // position.
            ASSERT_GT(r.length, 0) << s.toStdString();
            at += r.length;
            if (r.link >= 0) ASSERT_TRUE(MarkdownInline::isOpenable(t.links.at(r.link))) << s.toStdString();
        }
        ASSERT_EQ(at, t.text.size()) << s.toStdString();
    }
}

}  // namespace

namespace {

// What a construct depends on stays near it: the characters beside a cut
// piece decide a run at its edge as they would inside the paragraph, a run
// too long to be markup is text, and a construct reaches so far and no
// farther.
TEST(MarkdownInline, WhatAConstructDependsOnStaysNearIt) {
    const QString a = QStringLiteral("a");
    // Builds a source of exactly the given total size, marks included, by filling the middle: a
    // total of 8 with "**" on both sides gives "**aaaa**". The reach is thus tested over the whole
    // construct, at kReach and at one more.
    const auto reaching = [&](qsizetype total, const QString& open, const QString& close) {
        return open + a.repeated(int(total - open.size() - close.size())) + close;
    };
    // With two marks on each side this makes kReach + 1 characters, one too many for a pair. The
    // first "**" therefore stays text in the last case, although a closer follows it.
    const QString reach = a.repeated(int(kReach - 3));
    const struct {
        const char* name;
        QString source;
        // The characters just before and just after the piece. With a letter on both sides "_a_"
        // is text, as it is inside a word; a star between letters still works.
        Edges edges;
        // The start is enough, because what follows in the long cases is filler.
        QString shown;  // the visible text's start
        quint8 style;   // of its first character
        bool link;
    } kCases[] = {
        {"an underscore at the start of a word", "_a_", {}, "a", Emphasis, false},
        {"one inside a word, at a piece's edges", "_a_", {U'x', U'x'}, "_a_", Plain, false},
        {"a star inside a word, at a piece's edges", "*a*", {U'x', U'ж'}, "a", Emphasis, false},
        {"one before a letter at a piece's end", "_a_", {U'\n', U'x'}, "_a_", Plain, false},
        {"the longest run of marks", QString(kLongestRun, '*') + "a" + QString(kLongestRun, '*'), {}, "a", Strong,
         false},
        {"a longer one is text", QString(kLongestRun + 1, '*') + "a" + QString(kLongestRun + 1, '*'), {},
         QString(kLongestRun + 1, '*'), Plain, false},
        {"the longest run of backticks", QString(kLongestRun, '`') + "a" + QString(kLongestRun, '`'), {}, "a", Code,
         false},
        {"a longer one is text", QString(kLongestRun + 1, '`') + "a" + QString(kLongestRun + 1, '`'), {},
         QString(kLongestRun + 1, '`'), Plain, false},
        {"strong as far as it reaches", reaching(kReach, "**", "**"), {}, "aaa", Strong, false},
        {"and no farther", reaching(kReach + 1, "**", "**"), {}, "**a", Plain, false},
        {"a code span as far as it reaches", reaching(kReach, "`", "`"), {}, "aaa", Code, false},
        {"and no farther", reaching(kReach + 1, "`", "`"), {}, "`a", Plain, false},
        {"a link as far as it reaches", reaching(kReach, "[", "](http://x.example)"), {}, "aaa", Plain, true},
        {"and no farther", reaching(kReach + 1, "[", "](http://x.example)"), {}, "[a", Plain, false},
        {"an autolink as far as it reaches", reaching(kReach, "<http://", ">"), {}, "http://a", Plain, true},
        {"and no farther", reaching(kReach + 1, "<http://", ">"), {}, "<http://a", Plain, false},
        {"a closer out of reach leaves a nearer pair", "**" + reach + "**b**", {}, "**aaa", Plain, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Text t = parse(c.source, c.edges);
        // The message shows at most 40 characters; the minimum is needed because first() must not
        // be asked for more than the text has.
        ASSERT_TRUE(t.text.startsWith(c.shown)) << t.text.first(std::min<qsizetype>(40, t.text.size())).toStdString();
        // front() on an empty vector is undefined, so the case must stop here if there are no
        // runs.
        ASSERT_FALSE(t.runs.empty());
        EXPECT_EQ(t.runs.front().style, c.style);
        EXPECT_EQ(t.runs.front().link >= 0, c.link);
    }
}

// Where a paragraph may be cut: what no cut may fall inside, and up to where
// text yet to come changes nothing.
TEST(MarkdownInline, BoundsTellWhereACutMayFall) {
    using Held = std::vector<std::pair<qsizetype, qsizetype>>;
    // Held stretches are half-open offsets into the source: in "x **a** y" the construct fills 2
    // up to 7. The settled offset is where later text may begin to matter. In "**a `b** c" it is
    // 0, because a backtick still to come could turn the closing stars into code.
    const struct {
        const char* name;
        QString source;
        Held held;
        qsizetype settled;
    } kCases[] = {
        {"plain words", "a b c", {}, 5},
        {"a closed construct", "x **a** y", {{2, 7}}, 9},
        {"nested ones are one stretch", "**a *b* c** d", {{0, 11}}, 13},
        {"an opener a closer may still reach", "x **a b", {{2, 4}}, 2},
        {"a construct around what may still change", "**a `b** c", {{0, 8}}, 0},
        {"a code span may still close", "x `a", {}, 2},
        // A code span yet to close may hide the "]" that decided a bracket.
        {"a bracket a later link made inert", "[a `b [c](http://x.example)", {{6, 27}}, 0},
        {"a bracket a later \"]\" took as text", "[a `b] c", {}, 0},
        {"a link cut off by the end", "x [a](http://y", {}, 2},
        {"a link without its tail yet", "x [a]", {}, 2},
        {"a link that is not one", "x [a] (y) z", {}, 11},
        {"an autolink cut off", "x <http://a", {}, 2},
        {"an escape", "x \\* y", {{2, 4}}, 6},
        {"an escape yet to come", "x \\", {}, 2},
        {"a run at the end", "x **", {{2, 4}}, 2},
        {"an image's two marks", "x ![a] y", {{2, 4}}, 8},
        {"a long run, near its ends", QString(100, '*') + " a", {{0, 33}, {67, 100}}, 102},
        {"an opener out of reach", "**" + QString(kReach, 'a'), {{0, 2}}, kReach + 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const Bounds b = bounds(c.source);
        // Overlapping stretches of a case count as one, so {0, 4} and {2, 6} become {0, 6}, and
        // the maximum keeps an inner stretch from shortening an outer one. Stretches that merely
        // touch stay apart, since a cut may fall between them. A case must list them by their
        // start.
        Held merged;
        for (const auto& h : c.held) {
            if (!merged.empty() && h.first < merged.back().second)
                merged.back().second = std::max(merged.back().second, h.second);
            else
                merged.push_back(h);
        }
        EXPECT_EQ(b.held, merged);
        EXPECT_EQ(b.settled, c.settled);
    }
}

}  // namespace
