// The block parser: the cases of the answer dialect, line by line.
#include <QStringList>
#include <gtest/gtest.h>

#include "chat/markdown_parser.h"
#include "markdown_test_print.h"

using namespace tavlen;

namespace {

using Blk = MarkdownBlock;
using Blocks = std::vector<MarkdownBlock>;
// The marker expected for "-", "*" and "+" alike; a numbered item keeps its own number and dot
// instead.
const QString kDot = QStringLiteral("\u2022");

struct ParseCase {
    const char* name;
    QString text;
    Blocks want;
};

// Writes one line per block for failure messages. The follows flag is not printed, so blocks that
// differ in nothing else look the same here.
std::string show(const Blocks& blocks) {
    QString out;
    for (const Blk& b : blocks)
        out += QStringLiteral("[%1 '%2' lang=%3 level=%4 marker=%5]\n")
                   .arg(int(b.kind))
                   .arg(b.text, b.lang)
                   .arg(b.level)
                   .arg(b.marker);
    return out.toStdString();
}

// A QString rather than a literal, so that the cases can join it to other literals with +.
const QString kFence = QStringLiteral("```");

TEST(MarkdownParser, CasesOfTheDialect) {
    // Two leading spaces make one level, rounded down: 2 and 3 give level 1, 4 gives level 2, and
    // a tab gives none. The line feed before a closing fence belongs to the fence, so "\nx\n\n"
    // between the fences' lines leaves "\nx\n" after the opening line ends. Markers that miss
    // their space, such as "#Title" or ">x", are paragraphs.
    const ParseCase cases[] = {
        {"empty", "", {}},
        {"line feeds only", "\n\n\n", {}},
        {"blank lines of spaces", "  \n\t\n", {}},
        {"heading 1", "# Title", {Blk::heading("Title", 1)}},
        {"heading 6", "###### Six", {Blk::heading("Six", 6)}},
        {"seven hashes", "####### Seven", {Blk::para("####### Seven")}},
        {"no space after hash", "#Title", {Blk::para("#Title")}},
        {"two spaces keep one", "#  Two spaces", {Blk::heading(" Two spaces", 1)}},
        {"hash alone", "#", {Blk::para("#")}},
        {"rule dashes", "---", {Blk::rule()}},
        {"rule stars", "***", {Blk::rule()}},
        {"rule underscores", "___", {Blk::rule()}},
        {"spaced dashes are a bullet", "- - -", {Blk::bullet("- -", 0, kDot)}},
        {"four dashes", "----", {Blk::para("----")}},
        {"dash bullet", "- a", {Blk::bullet("a", 0, kDot)}},
        {"star bullet", "* a", {Blk::bullet("a", 0, kDot)}},
        {"plus bullet", "+ a", {Blk::bullet("a", 0, kDot)}},
        {"two spaces level 1", "  - b", {Blk::bullet("b", 1, kDot)}},
        {"three spaces level 1", "   - c", {Blk::bullet("c", 1, kDot)}},
        {"four spaces level 2", "    - d", {Blk::bullet("d", 2, kDot)}},
        {"tab level 0", "\t- e", {Blk::bullet("e", 0, kDot)}},
        {"numbered", "1. First", {Blk::bullet("First", 0, "1.")}},
        {"numbered ten", "10. Tenth", {Blk::bullet("Tenth", 0, "10.")}},
        {"decimal number", "1.5 million", {Blk::para("1.5 million")}},
        {"number alone", "1.", {Blk::para("1.")}},
        {"letter before number", "v1. x", {Blk::para("v1. x")}},
        {"arabic-indic digits",
         QString::fromUtf8("\u0663. item"),
         {Blk::bullet("item", 0, QString::fromUtf8("\u0663."))}},
        {"quote lines join", "> quoted\n> more", {Blk::quote("quoted\nmore")}},
        {"empty quote line", "> a\n>\n> b", {Blk::quote("a\n\nb")}},
        {"empty quote lines alone", ">\n>", {}},
        {"no space after quote mark", ">x", {Blk::para(">x")}},
        {"para ends quote", "> q\ntext", {Blk::quote("q"), Blk::para("text")}},
        {"quote ends para", "text\n> q", {Blk::para("text"), Blk::quote("q")}},
        {"fenced code", kFence + "ts\nlet x = 1\n" + kFence, {Blk::code("let x = 1", "ts")}},
        {"fence lang trimmed, case kept", kFence + " Python \nx\n" + kFence, {Blk::code("x", "Python")}},
        {"unclosed fence", kFence + "\na\nb", {Blk::code("a\nb", "")}},
        {"fence at end", kFence, {Blk::code("", "")}},
        {"fence then line feed", kFence + "\n", {Blk::code("", "")}},
        {"blocks inside a fence stay code", kFence + "\n# h\n---\n- x\n" + kFence, {Blk::code("# h\n---\n- x", "")}},
        {"fence with lang closes", kFence + "\na\n" + kFence + "js\nb", {Blk::code("a", ""), Blk::para("b")}},
        {"indented fence keeps code indent", "  " + kFence + "\n    deep\n  x\n" + kFence, {Blk::code("    deep\n  x", "")}},
        {"empty lines in code", kFence + "\n\nx\n\n" + kFence, {Blk::code("\nx\n", "")}},
        {"continuation keeps spaces", "line one\n  line two", {Blk::para("line one\n  line two")}},
        {"indented start trimmed", "   indented start", {Blk::para("indented start")}},
        {"blank splits paragraphs", "a\n\nb", {Blk::para("a"), Blk::para("b")}},
        {"heading ends paragraph", "a\n# b\nc", {Blk::para("a"), Blk::heading("b", 1), Blk::para("c")}},
        {"bullet ends paragraph", "a\n- b\nc", {Blk::para("a"), Blk::bullet("b", 0, kDot), Blk::para("c")}},
        {"fence ends paragraph", "a\n" + kFence + "\nb", {Blk::para("a"), Blk::code("b", "")}},
        {"crlf line ends",
         "# T\r\n\r\npara\r\nline\r- x",
         {Blk::heading("T", 1), Blk::para("para\nline"), Blk::bullet("x", 0, kDot)}},
        {"bold line is not a bullet", "**bold** text", {Blk::para("**bold** text")}},
        {"dash alone", "-", {Blk::para("-")}},
    };
    // Both lists are printed in full, since a wrong split often shows up several blocks after its
    // cause.
    for (const ParseCase& c : cases) {
        const Blocks got = MarkdownParser::parse(c.text);
        EXPECT_EQ(got, c.want) << c.name << "\n got:\n" << show(got) << " want:\n" << show(c.want);
    }
}

// Feeding a growing text to one parser gives, at every step, the blocks that
// a fresh parse of the same text gives; earlier blocks are reported unchanged.
TEST(MarkdownParser, IncrementalUpdatesMatchFreshParses) {
    // The text passes through each kind of block and ends in a fence that stays open, so the last
    // steps grow a block that has no end yet.
    const QString doc = QStringLiteral(
        "# Заголовок\n\nПервый абзац с **жирным** и `кодом`.\nВторая строка.\n\n"
        "> цитата\n> ещё\n\n- пункт\n  - вложенный\n1. раз\n2. два\n\n---\n"
        "```python\ndef f(x):\n    return x  # note\n\n```\nконец\n```\nopen fence\n");
    MarkdownParser incremental;
    // One UTF-16 unit is added at a time, from the empty text to the whole. This stops at states
    // such as a lone "#", which is a paragraph until more characters turn it into a heading, so
    // the last block may change its kind between steps.
    for (qsizetype n = 0; n <= doc.size(); ++n) {
        const QString prefix = doc.first(n);
        // This has to be a copy, taken before the update, because the parser's own blocks change
        // with it.
        const Blocks before = incremental.blocks();
        const Blocks& got = incremental.update(prefix);
        ASSERT_EQ(got, MarkdownParser::parse(prefix)) << "prefix length " << n;
        // The blocks counted as unchanged must equal those of the step before, index by index.
        for (size_t i = 0; i < incremental.unchangedCount(); ++i)
            ASSERT_EQ(got[i], before[i]) << "block " << i << " at prefix length " << n;
        // The count must also be exact: the first block beyond it has to differ. Without this
        // check a parser that reported 0 at each step would pass.
        if (incremental.unchangedCount() < got.size() && incremental.unchangedCount() < before.size())
            ASSERT_NE(got[incremental.unchangedCount()], before[incremental.unchangedCount()]);
    }
    // A text that is not a continuation is parsed from the start.
    EXPECT_EQ(incremental.update("- other"), MarkdownParser::parse("- other"));
    // The document began with a heading and the new text is a bullet, so no block carries over.
    EXPECT_EQ(incremental.unchangedCount(), 0u);
    // An empty text clears the blocks of the one before.
    EXPECT_EQ(incremental.update(""), Blocks());
}

// Hostile shapes parse, and quickly enough that a test run notices nothing.
TEST(MarkdownParser, BadInputStaysWhole) {
    // Ten thousand lines behind a fence that never closes. They must come back as one block with
    // their indents and even the last line feed, as there is no closing fence to claim it.
    QString lines;
    for (int i = 0; i < 10000; ++i) lines += QStringLiteral("    let v%1 = %1;\n").arg(i);
    const Blocks code = MarkdownParser::parse(kFence + "rust\n" + lines);
    // The next lines index the first block, so a wrong count has to stop the test.
    ASSERT_EQ(code.size(), 1u);
    EXPECT_EQ(code[0].kind, Blk::Kind::code);
    EXPECT_EQ(code[0].text, lines);

    // 1 << 20 is 1048576 characters without a space or line feed at which to split.
    const QString longLine(1 << 20, QLatin1Char('a'));
    // A paragraph that long comes in pieces that together hold all of it.
    const Blocks one = MarkdownParser::parse(longLine);
    qsizetype total = 0;
    for (const Blk& b : one) {
        // The first piece must not be marked as following and each later one must. Comparing
        // addresses tells the first apart, which works only while the loop takes its blocks by
        // reference.
        EXPECT_EQ(b.follows, &b != &one.front());
        total += b.text.size();
    }
    // An empty result would skip the loop and is caught here, with a total of 0.
    EXPECT_EQ(total, longLine.size());

    QString nested;
    // Item i is indented by 2 * i spaces and so has level i; the last, with 3998 spaces, gives
    // 1999.
    for (int i = 0; i < 2000; ++i) nested += QString(i * 2, QLatin1Char(' ')) + "- item\n";
    const Blocks items = MarkdownParser::parse(nested);
    ASSERT_EQ(items.size(), 2000u);
    EXPECT_EQ(items.back().level, 1999);

    // The number is far beyond any integer type, so the marker has to be kept as text: 100000
    // digits and the dot make 100001.
    const QString digits = QString(100000, QLatin1Char('7')) + ". x";
    EXPECT_EQ(MarkdownParser::parse(digits).at(0).marker.size(), 100001);
}

}  // namespace

namespace {

// Random documents fed in random-sized pieces: the incremental parser always
// agrees with a fresh parse.
TEST(MarkdownParser, RandomGrowthAgreesWithFreshParses) {
    // Beside real block starts the list has near misses, such as seven hashes, "2.5 no" and a bare
    // ">". The two fence lines open or close code depending on what came before, which changes the
    // meaning of the lines after them.
    const QStringList lines = {"# h", "text",  "  indented", "- item",    "   * deep", "1. one", "> q", ">",     "",
                               "```", "```py", "---",        "####### x", "\tcode",    "2.5 no", "> ",  "+ plus"};
    // A fixed seed keeps the documents the same from run to run.
    quint32 seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 200; ++round) {
        QString doc;
        const int count = int(next() % 30);
        // About one line in five ends in "\r\n". A prefix can stop between the two, where the "\r"
        // already ends the line, and the "\n" that comes next must not count as another.
        for (int i = 0; i < count; ++i) doc += lines[int(next() % lines.size())] + (next() % 5 == 0 ? "\r\n" : "\n");
        MarkdownParser incremental;
        // Steps of 1 to 7 characters let one update finish a line, cross a short one or stop
        // within a marker.
        for (qsizetype n = 0; n <= doc.size(); n += 1 + qsizetype(next() % 7)) {
            const QString prefix = doc.first(n);
            ASSERT_EQ(incremental.update(prefix), MarkdownParser::parse(prefix)) << prefix.toStdString();
        }
    }
}

}  // namespace

// A text said to grow is compared with the last one only near where the
// parse goes on: grown, it gives a whole parse's blocks; shorter, or changed
// within that last piece, it is read again from the start.
TEST(MarkdownParser, AGrowingTextIsCheckedNearItsEnd) {
    // The sentence has 38 characters, so the paragraph has 76000, long enough for the parser to
    // hand it out in pieces.
    const QString words = QStringLiteral("Слово за словом, a word after a word. ").repeated(2000);
    // The tail has 30 characters. Cutting 300 off the end therefore removes it and 270 characters
    // of the paragraph, and a change 40 before the end falls into the paragraph's last 10.
    const QString text = words + "\n\n# Итоги\n\n- один\n- два\n\nконец";
    // Both changed texts are longer than the first one, by 2 characters and by 1, so their size
    // alone does not show that they are no continuation.
    const struct {
        const char* what;
        QString next;
    } kCases[] = {
        {"grown", text + QStringLiteral(" и ещё\n\n```\ncode")},
        {"shorter", text.first(text.size() - 300)},
        {"changed near the end", QString(text).replace(text.size() - 40, 6, QStringLiteral("# Шапка\n"))},
        {"changed in the last piece of a paragraph", QString(text).replace(words.size() - 100, 1, QStringLiteral("\n\n"))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new parser for each case, so that each change is measured against the same first text.
        MarkdownParser parser;
        parser.update(text, true);
        // The flag claims growth here too, though that is true for the first case alone; in the
        // others the parser has to notice the difference itself and still agree with a fresh
        // parse.
        EXPECT_EQ(parser.update(c.next, true), MarkdownParser::parse(c.next));
    }
}
