// A paragraph too long for one block is cut where no inline construct is
// open: whole or streamed, its blocks read as the whole paragraph does.
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

#include "chat/markdown_inline.h"
#include "chat/markdown_parser.h"
#include "markdown_test_print.h"

using namespace tavlen;

namespace {

constexpr qsizetype kCutPiece = MarkdownParser::kPiece;

// Words to fill a paragraph with, `size` units of them, ending in a space.
QString filler(qsizetype size) {
    const QString words = QStringLiteral("слово word, ещё одно слово ");
    QString out = words.repeated(int(size / words.size()) + 1).first(size);
    out[size - 1] = QLatin1Char(' ');
    return out;
}

// One character as a reader gets it: the character, its style, the address
// it opens.
struct Shown {
    QChar c;
    quint8 style = 0;
    QString link;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> shownOf(const MarkdownInline::Text& t) {
    std::vector<Shown> out;
    out.reserve(t.text.size());
    for (const MarkdownInline::Run& r : t.runs)
        for (qsizetype i = r.start; i < r.start + r.length; ++i)
            out.push_back({t.text[i], r.style, r.link >= 0 ? t.links.at(r.link) : QString()});
    return out;
}

bool loose(const Shown& s) {
    return s.c.isSpace() && s.style == MarkdownInline::Plain && s.link.isEmpty();
}

std::string describe(const std::vector<Shown>& v, size_t at) {
    QString out;
    for (size_t i = at >= 20 ? at - 20 : 0; i < std::min(v.size(), at + 20); ++i) {
        if (i == at) out += QStringLiteral("⟦");
        out += v[i].c;
        if (v[i].style) out += QStringLiteral("{%1}").arg(v[i].style);
        if (!v[i].link.isEmpty()) out += QStringLiteral("{link}");
        if (i == at) out += QStringLiteral("⟧");
    }
    return out.toStdString();
}

// "The same as one whole parse": the blocks, each read as the document
// reads it (its text with the characters beside it), show the characters of
// the whole paragraph read at once, in order, each with the same style and
// the same link; the only characters the blocks lack are the spaces and
// line feeds of the source where the paragraph was cut (the boundary
// between two blocks stands for them), which the whole shows unstyled.
// Every block is a paragraph, a stretch of the source, and all but the
// first follow on. Empty when so, else where they part.
std::string differs(const QString& paragraph, const std::vector<MarkdownBlock>& blocks) {
    const QString source = paragraph.trimmed();
    const std::vector<Shown> whole = shownOf(MarkdownInline::parse(source));
    size_t w = 0;
    qsizetype end = 0;  // where the block before ended in the source
    for (size_t i = 0; i < blocks.size(); ++i) {
        const MarkdownBlock& b = blocks[i];
        if (b.kind != MarkdownBlock::Kind::para || b.follows != (i > 0))
            return "block " + std::to_string(i) + " is not a paragraph that follows on";
        const qsizetype start = source.indexOf(b.text, end);
        if (start < 0) return "block " + std::to_string(i) + " is not in the source";
        for (qsizetype gap = start - end; gap > 0; --gap, ++w)
            if (w >= whole.size() || !loose(whole[w]))
                return "block " + std::to_string(i) + " is cut where the whole shows " + describe(whole, w);
        end = start + b.text.size();
        const std::vector<Shown> part = shownOf(MarkdownInline::parse(b));
        for (size_t k = 0; k < part.size(); ++k, ++w)
            if (w >= whole.size() || !(part[k] == whole[w]))
                return "block " + std::to_string(i) + " at " + std::to_string(k) + ": " + describe(part, k) +
                       "\n whole: " + describe(whole, w);
    }
    if (end != source.size() || w != whole.size()) return "the whole goes on: " + describe(whole, w);
    return {};
}

struct CutCase {
    const char* name;
    QString text;
    // What the whole paragraph shows there, to be sure the case is the
    // one it says (a link that is one, a marker that stays): a piece of
    // its visible text and the style and link that piece has.
    QString mark;
    quint8 style;
    bool link;
};

QString placed(qsizetype where, const QString& construct, qsizetype after = 3 * kCutPiece) {
    return filler(where) + construct + QLatin1Char(' ') + filler(after);
}

// Words inside a construct: they begin with a word the filler never has.
QString inner(qsizetype size) {
    return (QStringLiteral("НАЧАЛО ") + QStringLiteral("внутри конструкции ").repeated(int(size / 19) + 1))
        .first(size)
        .trimmed();
}

std::vector<CutCase> cutCases() {
    using namespace MarkdownInline;
    const qsizetype near = kCutPiece - 40;  // a construct that starts just before where the cut would fall
    const QString words = inner(3000);
    const QString longWords = inner(40000);
    const QString address = QStringLiteral("https://tavlen.example/") + QString(20000, QLatin1Char('a'));
    const QString word = QString(20000, QLatin1Char('x'));
    const QString start = QStringLiteral("НАЧАЛО");
    return {
        {"strong", placed(near, "**" + words + "**"), start, Strong, false},
        {"strong of underscores", placed(near, "__" + words + "__"), start, Strong, false},
        {"emphasis", placed(near, "*" + words + "*"), start, Emphasis, false},
        {"emphasis of underscores", placed(near, "_" + words + "_"), start, Emphasis, false},
        {"strike", placed(near, "~~" + words + "~~"), start, Strike, false},
        {"strong emphasis", placed(near, "***" + words + "***"), start, Strong | Emphasis, false},
        {"link with long text", placed(near, "[" + longWords + "](http://tavlen.example/after)"), start, Plain, true},
        {"link with a long address", placed(near, "[см.](" + address + ")"), "см.", Plain, true},
        {"link with a long title", placed(near, "[" + words + "](http://tavlen.example \"за " + words + "\")"), start,
         Plain, true},
        {"image with long text", placed(near, "![" + longWords + "](http://tavlen.example/p.png)"), start, Plain,
         false},
        {"image with a long address", placed(near, "смотри ![рисунок](" + address + ")"), "смотри рисунок", Plain,
         false},
        {"code span", placed(near, "`" + words + "`"), start, Code, false},
        {"code span of two backticks", placed(near, "``" + words + " ` " + words + "``"), "` " + start, Code, false},
        {"autolink", placed(near, "<" + address + ">"), address.first(30), Plain, true},
        {"nested", placed(near, "**жирный [ссылка *курсив " + words + "*](http://tavlen.example) ещё " + words + "**"),
         "курсив", Strong | Emphasis, true},
        {"strong never closed", placed(near, "**" + longWords), "**" + start, Plain, false},
        {"strong never closed, at the start", "**" + start + " " + filler(6 * kCutPiece), "**" + start, Plain, false},
        {"code span never closed", placed(near, "`" + longWords), "`" + start, Plain, false},
        {"link never closed", placed(near, "[" + longWords), "[" + start, Plain, false},
        {"link without its closing parenthesis", placed(near, "[" + words + "](http://tavlen.example/" + words),
         "](http://tavlen.example/", Plain, false},
        {"autolink never closed", placed(near, "<https://tavlen.example/" + word), "<https://tavlen.example/xx", Plain,
         false},
        {"escaped marker", placed(near, "\\**" + words + "**"), start, Emphasis, false},
        {"escaped marker at the cut", filler(kCutPiece - 1) + "\\*" + words + "* " + filler(3 * kCutPiece), "*" + start,
         Plain, false},
        {"construct starting at the cut", filler(kCutPiece) + "**жирный**, " + filler(3 * kCutPiece), "жирный", Strong,
         false},
        {"construct ending at the cut", filler(kCutPiece - 10) + "**жирный** " + filler(3 * kCutPiece), "жирный",
         Strong, false},
        {"markup in a word longer than a piece", word + "**жирный**" + word + "`код`" + word + " " + filler(kCutPiece),
         "жирный", Strong, false},
        {"an underscore inside a word, where the word is cut",
         QString(kCutPiece, QLatin1Char('x')) + "_a_." + QString(kCutPiece, QLatin1Char('y')) + " " + filler(kCutPiece),
         "x_a_.y", Plain, false},
        {"emphasis chained without spaces", QStringLiteral("*a*b").repeated(int(3 * kCutPiece / 4)), "a", Emphasis,
         false},
        {"a run of marks too long to be markup", placed(near, QString(40000, QLatin1Char('*')) + "a**b**"), "b", Strong,
         false},
        {"a construct over several lines", placed(near, "**" + words + "\n" + words + "\n" + words + "**"), start,
         Strong, false},
        {"a link text of 100 K characters", placed(near, "[" + inner(100000) + "](https://tavlen.example/x)"), start,
         Plain, true},
        {"strong longer than a construct reaches", placed(near, "**" + inner(MarkdownInline::kReach + 100) + "**"),
         "**" + start, Plain, false},
    };
}

// Where the whole paragraph shows `c.mark`, with what style and link.
void expectMark(const CutCase& c) {
    const MarkdownInline::Text whole = MarkdownInline::parse(c.text.trimmed());
    const qsizetype at = whole.text.indexOf(c.mark);
    ASSERT_GE(at, 0) << "the whole shows no " << c.mark.first(40).toStdString();
    for (qsizetype i = at; i < at + c.mark.size(); ++i) {
        const auto run = std::find_if(whole.runs.begin(), whole.runs.end(),
                                      [&](const MarkdownInline::Run& r) { return i < r.start + r.length; });
        ASSERT_NE(run, whole.runs.end());
        ASSERT_EQ(run->style, c.style) << i - at;
        ASSERT_EQ(run->link >= 0, c.link) << i - at;
    }
}

TEST(MarkdownCut, ALongParagraphReadsAsOneWholeParse) {
    for (const CutCase& c : cutCases()) {
        SCOPED_TRACE(c.name);
        expectMark(c);
        const std::vector<MarkdownBlock> blocks = MarkdownParser::parse(c.text);
        ASSERT_GE(blocks.size(), 2u);
        const std::string d = differs(c.text, blocks);
        EXPECT_TRUE(d.empty()) << d;
    }
}

// Streamed in pieces of several sizes, the text gives at every step the
// blocks a whole parse of what came gives, and those read as that text
// read at once; at its end the whole paragraph's.
TEST(MarkdownCut, AStreamedParagraphReadsAsOneWholeParseAtEveryStep) {
    for (const CutCase& c : cutCases()) {
        SCOPED_TRACE(c.name);
        for (const qsizetype step : {qsizetype(997), qsizetype(6151), qsizetype(40009)}) {
            SCOPED_TRACE(step);
            MarkdownParser parser;
            for (qsizetype n = step; n < c.text.size() + step; n += step) {
                const QString prefix = c.text.first(std::min(n, c.text.size()));
                const std::vector<MarkdownBlock>& got = parser.update(prefix, true);
                // The fine steps are many: a fresh parse for each would be slow.
                if (step > 1000) {
                    ASSERT_EQ(got, MarkdownParser::parse(prefix)) << n;
                    const std::string d = differs(prefix, got);
                    ASSERT_TRUE(d.empty()) << n << ": " << d;
                }
            }
            ASSERT_EQ(parser.blocks(), MarkdownParser::parse(c.text));
            const std::string d = differs(c.text, parser.blocks());
            EXPECT_TRUE(d.empty()) << d;
        }
    }
}

}  // namespace

namespace {

// An endless paragraph whose markup never closes still comes as blocks of
// about a piece at every step, while the opener is within reach and after,
// and ends as a whole parse does.
TEST(MarkdownCut, MarkupThatNeverClosesLeavesTheBlocksBounded) {
    const QString words = filler(MarkdownInline::kReach + 8 * kCutPiece);
    QString everySentence = words;
    everySentence.replace(QStringLiteral("ещё"), QStringLiteral("*ещё"));
    const struct {
        const char* name;
        QString text;
    } kShapes[] = {
        {"strong", "**" + words},
        {"a code span", "`" + words},
        {"a link", "[" + words},
        {"an autolink of one long word",
         "<https://tavlen.example/" + QString(MarkdownInline::kReach, 'a') + " " + words},
        {"emphasis opened in every sentence", everySentence},
    };
    // A piece, the half piece a space is looked for in, and the few
    // characters a cut between two moves on to a space.
    constexpr qsizetype kMost = kCutPiece + kCutPiece / 2 + 64;
    for (const auto& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        MarkdownParser parser;
        for (qsizetype n = 8191; n < shape.text.size() + 8191; n += 8191) {
            const std::vector<MarkdownBlock>& got =
                parser.update(shape.text.first(std::min(n, shape.text.size())), true);
            for (size_t i = 0; i + 1 < got.size(); ++i) ASSERT_LE(got[i].text.size(), kMost) << n << " " << i;
            ASSERT_LE(got.back().text.size(), 2 * kCutPiece + kMost) << n;
        }
        ASSERT_EQ(parser.blocks(), MarkdownParser::parse(shape.text));
        const std::string d = differs(shape.text, parser.blocks());
        EXPECT_TRUE(d.empty()) << d;
    }
}

}  // namespace

namespace {

// Long paragraphs of random markup, whole and streamed in random pieces:
// their blocks always read as the paragraph read whole.
TEST(MarkdownCut, RandomMarkupReadsAsOneWholeParse) {
    const QStringList tokens = {
        "**",
        "*",
        "_",
        "__",
        "~~",
        "`",
        "``",
        "[",
        "](http://tavlen.example/a)",
        "](",
        ")",
        "<https://tavlen.example>",
        "<http://",
        "\\*",
        "\\",
        "!",
        "![",
        "\"",
        " ",
        " ",
        " ",
        "слово",
        "word",
        "x",
        "\nслово",
        "ж*",
        "*ж",
        "_ж_",
        ".",
        "***",
        "****",
        "___",
        "`` ",
        " `",
        "[[",
        "]]",
        "](<http://x.example>)",
        "](http://x.example \"t i\")",
        "'",
        "<",
        ">",
        "(",
        "\\[",
        "\\`",
        "~",
        "~~~",
        "**ж",
        "ж**",
        "__ж",
        "ж__",
        "<a@b.example>",
        "](http://x.example/(a))",
    };
    quint32 seed = 2024;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    constexpr int kRounds = 40;
    int cut = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        QString text;
        const qsizetype size = 2 * kCutPiece + qsizetype(next() % (4 * kCutPiece));
        // Some rounds have few spaces: long words, cut between characters.
        const bool dense = round % 3 == 0;
        while (text.size() < size) {
            const QString& t = tokens[int(next() % tokens.size())];
            if (dense && t == " ") continue;
            text += t;
            // Now and then a stretch of plain words, or a long word.
            if (next() % 97 == 0)
                text += dense ? QString(int(next() % 9000), QLatin1Char('y')) : filler(next() % 9000 + 1);
            if (next() % 53 == 0) text += filler(next() % 30000 + 1);
        }
        text = QStringLiteral("начало ") + text;
        const std::vector<MarkdownBlock> whole = MarkdownParser::parse(text);
        // One construct may hold a whole paragraph: it is then one block.
        cut += whole.size() > 1 ? 1 : 0;
        const std::string d = differs(text, whole);
        ASSERT_TRUE(d.empty()) << d;
        MarkdownParser parser;
        for (qsizetype n = 0; n < text.size();) {
            n = std::min(text.size(), n + 1 + qsizetype(next() % 4000));
            const QString prefix = text.first(n);
            const std::vector<MarkdownBlock>& got = parser.update(prefix, true);
            ASSERT_EQ(got, MarkdownParser::parse(prefix)) << n;
            if (next() % 8 == 0) {
                const std::string p = differs(prefix, got);
                ASSERT_TRUE(p.empty()) << n << ": " << p;
            }
        }
        ASSERT_EQ(parser.blocks(), whole);
    }
    EXPECT_GT(cut, kRounds / 2);
}

}  // namespace
