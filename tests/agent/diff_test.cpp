// The line diff: splitting, the unified text with its hunks, the counts and
// the cache the changes list reads.
#include <gtest/gtest.h>

#include "engine/diff.h"
#include "engine/diff_cache.h"
#include "support/common_length.h"
#include "support/diff_pairs.h"
#include "support/service_double.h"

#include <QCoroTask>
#include <QHash>
#include <array>
#include <random>

using namespace tavlen;

namespace {
QString numbered(int n, int changedA = 0, int changedB = 0) {
    QString s;
    for (int i = 1; i <= n; ++i)
        s += (i == changedA || i == changedB ? QString("X%1").arg(i) : QString("l%1").arg(i)) + "\n";
    return s;
}
}  // namespace

TEST(Diff, LinesDropOneFinalEmptyPiece) {
    const QList<std::pair<QString, QStringList>> cases{
        {"a\nb\n", {"a", "b"}}, {"a\nb", {"a", "b"}}, {"", {}},
        {"\n", {""}},           {"a\n\n", {"a", ""}}, {"a\r\nb", {"a\r", "b"}},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(Diff::lines(text), want) << text.toStdString();
}

TEST(Diff, HeadersNewAndDeletedFiles) {
    EXPECT_EQ(Diff::unified(QString("a\nb\n"), QString("a\nb"), "f"), "--- a/f\n+++ b/f\n");
    EXPECT_EQ(Diff::unified(std::nullopt, QString("x\ny\nz\n"), "n.txt"),
              "--- /dev/null\n+++ b/n.txt\n@@ -1,0 +1,3 @@\n+x\n+y\n+z\n");
    EXPECT_EQ(Diff::unified(QString("p\nq\n"), std::nullopt, "d.txt"),
              "--- a/d.txt\n+++ /dev/null\n@@ -1,2 +1,0 @@\n-p\n-q\n");
    EXPECT_EQ(Diff::unified(QString(""), QString("x\n"), "e"), "--- a/e\n+++ b/e\n@@ -1,0 +1,1 @@\n+x\n");
}

TEST(Diff, HunksCarryThreeLinesOfContextAndMergeWithinSix) {
    EXPECT_EQ(Diff::unified(numbered(20), numbered(20, 10), "f"),
              "--- a/f\n+++ b/f\n@@ -7,7 +7,7 @@\n l7\n l8\n l9\n-l10\n+X10\n l11\n l12\n l13\n");
    const QString shared = Diff::unified(numbered(30), numbered(30, 5, 12), "f");
    EXPECT_EQ(shared.count("@@ -"), 1);
    EXPECT_TRUE(shared.contains("@@ -2,14 +2,14 @@\n"));
    const QString split = Diff::unified(numbered(30), numbered(30, 5, 13), "f");
    EXPECT_EQ(split.count("@@ -"), 2);
    // Within a replaced block the removals come first.
    EXPECT_TRUE(Diff::unified(QString("a\nb\nc\n"), QString("a\nB\nC\n"), "f").contains("-b\n-c\n+B\n+C\n"));
}

TEST(Diff, LargeInputsComputeOrFallBackToTheWholeFile) {
    QString a, b;
    for (int i = 0; i < 10000; ++i) {
        a += QString("old %1\n").arg(i);
        b += QString("new %1\n").arg(i);
    }
    const QString computed = Diff::unified(a, b, "big");
    EXPECT_TRUE(computed.startsWith("--- a/big\n+++ b/big\n@@ -1,10000 +1,10000 @@\n-old 0\n"));
    EXPECT_EQ(Diff::stat(computed), std::make_pair(10000, 10000));
    const QString whole = Diff::unified(a, b + "tail\n", "big");
    EXPECT_TRUE(whole.contains("@@ -1,10000 +1,10001 @@\n"));
    EXPECT_TRUE(whole.endsWith("\n+tail"));  // no line feed after the last line

    // Scattered edits in a long file give small hunks of the same shape.
    QString edited = a;
    edited.replace("old 5000\n", "changed\n");
    EXPECT_EQ(Diff::unified(a, edited, "big"),
              "--- a/big\n+++ b/big\n@@ -4998,7 +4998,7 @@\n old 4997\n old 4998\n old 4999\n-old 5000\n+changed\n"
              " old 5001\n old 5002\n old 5003\n");
}

TEST(Diff, MinimalScriptOnInterleavedLines) {
    // Common lines found on both sides stay; the script is a shortest one.
    const QString d = Diff::unified(QString("a\nb\nc\na\nb\nb\na\n"), QString("c\nb\na\nb\na\nc\n"), "f");
    EXPECT_EQ(Diff::stat(d).first + Diff::stat(d).second, 5);
}

TEST(Diff, StatSkipsHeaderLinesOnlyBeforeTheFirstHunk) {
    EXPECT_EQ(Diff::stat("--- a/f\n+++ b/f\n@@ -1,1 +1,1 @@\n-x\n+y\n"), std::make_pair(1, 1));
    // A removed line whose text begins with "--" is a change, not a header.
    EXPECT_EQ(Diff::stat(Diff::unified(QString("-- note\n++ plus\n"), QString("kept\n"), "f")), std::make_pair(1, 2));
    EXPECT_EQ(Diff::stat("+++ x\n--- y\n"), std::make_pair(0, 0));
}

TEST(Diff, CacheLooksUpTheStringsItHoldsAndComputesAside) {
    DiffCache cache;
    const Change c{"a.txt", QString("new\n"), QString("old\n")};
    EXPECT_EQ(cache.find(c), nullptr);  // computed on a worker thread
    ASSERT_TRUE(waitUntil([&] { return cache.find(c) != nullptr; }));
    EXPECT_EQ(cache.find(c)->added, 1);
    EXPECT_EQ(cache.find(c)->removed, 1);
    EXPECT_EQ(cache.find(c), cache.find(c));  // the same entry, not a new diff
    EXPECT_EQ(cache.computed(), 1);
    // The same texts in other strings are found too, without a new diff.
    const Change copy{"a.txt", QString("ne") + "w\n", QString("ol") + "d\n"};
    ASSERT_NE(cache.find(copy), nullptr);
    EXPECT_EQ(cache.computed(), 1);
    // Other texts never get the earlier diff, also while theirs is made; of
    // two asked one after the other, the later one's diff stays. A diff is
    // never handed over inside the call that asked for it.
    const Change edited{"a.txt", QString("newer\n"), QString("old\n")};
    const Change later{"a.txt", QString("newer\nline\n"), QString("old\n")};
    EXPECT_EQ(cache.find(edited), nullptr);
    EXPECT_EQ(cache.find(later), nullptr);
    EXPECT_EQ(cache.computed(), 3);
    ASSERT_TRUE(waitUntil([&] { return cache.find(later) != nullptr; }));
    EXPECT_EQ(cache.find(later)->added, 2);
    EXPECT_EQ(cache.size(), 1);
    // Awaited, for a path nobody asked for yet.
    const QString x = "x\ny\n";
    EXPECT_EQ(QCoro::waitFor(cache.of("b.txt", std::nullopt, x)).added, 2);
    EXPECT_EQ(QCoro::waitFor(cache.of("b.txt", std::nullopt, x)).text, Diff::unified(std::nullopt, x, "b.txt"));
    // Still held after it was handed out.
    ASSERT_TRUE(waitUntil([&] { return cache.find({"b.txt", x, std::nullopt}) != nullptr; }));
    EXPECT_EQ(cache.find({"b.txt", x, std::nullopt})->added, 2);
    EXPECT_EQ(cache.size(), 2);
    cache.prune({later});
    EXPECT_EQ(cache.size(), 1);
    cache.prune({});
    EXPECT_EQ(cache.size(), 0);
}

namespace {

// The new lines, made by applying the hunks of `diff` to the old ones.
QStringList applied(const QStringList& old, const QString& diff) {
    QStringList out;
    qsizetype at = 0;
    const QStringList lines = diff.split('\n');
    for (qsizetype i = 2; i < lines.size();) {
        const QString& head = lines[i++];
        if (!head.startsWith("@@ -")) continue;
        const QString oldPart = head.section(' ', 1, 1).mid(1);
        const qsizetype start = oldPart.section(',', 0, 0).toInt(), count = oldPart.section(',', 1, 1).toInt();
        if (count > 0)
            while (at < start - 1) out << old[at++];
        for (; i < lines.size() && !lines[i].startsWith("@@ -"); ++i) {
            const QString& l = lines[i];
            if (l.startsWith(' '))
                out << old[at++];
            else if (l.startsWith('-'))
                ++at;
            else if (l.startsWith('+'))
                out << l.mid(1);
        }
    }
    while (at < old.size()) out << old[at++];
    return out;
}

QString text(const QStringList& lines) {
    return lines.isEmpty() ? QString() : lines.join('\n') + '\n';
}

}  // namespace

// Whatever the two texts, the hunks take the old text to the new one; where
// the difference is cheap to find, it is a shortest one.
TEST(Diff, HunksTakeTheOldTextToTheNewAndCheapOnesAreShortest) {
    std::mt19937 rng(20240611);
    auto words = [&](int count, int vocabulary) {
        QStringList l;
        for (int i = 0; i < count; ++i) l << QString("w%1").arg(rng() % vocabulary);
        return l;
    };
    for (int round = 0; round < 300; ++round) {
        const int vocabulary = std::array{2, 3, 8, 40, 1000}[round % 5];
        const int n = int(rng() % 60), m = int(rng() % 60);
        QStringList a = words(n, vocabulary), b;
        switch (round % 3) {
            case 0: b = words(m, vocabulary); break;
            case 1:  // a few edits of the old text
                b = a;
                for (int k = int(rng() % 6); k > 0 && !b.isEmpty(); --k) {
                    const qsizetype at = rng() % b.size();
                    if (rng() % 2) b.removeAt(at); else b.insert(at, QString("e%1").arg(rng() % vocabulary));
                }
                break;
            default:  // the same lines in another order
                b = a;
                std::shuffle(b.begin(), b.end(), rng);
        }
        const QString d = Diff::unified(text(a), text(b), "f");
        const auto where = testing::Message() << "round " << round << "\n" << d.toStdString();
        ASSERT_EQ(applied(a, d), b) << where;
        const auto [added, removed] = Diff::stat(d);
        EXPECT_EQ(added + removed, a.size() + b.size() - 2 * commonLength(a, b)) << where;
    }
}

// Ten thousand lines on each side that a full search would spend half a
// second on: the search stops at its bound, and the script still holds and
// stays within a tenth of a shortest one.
TEST(Diff, LongCostlyDifferencesStayCorrect) {
    std::mt19937 rng(7);
    auto letters = [&](int count, int alphabet, int length) {
        QStringList l;
        for (int i = 0; i < count; ++i) {
            QString s;
            for (int k = 0; k < length; ++k) s += QChar('a' + int(rng() % alphabet));
            l << s;
        }
        return l;
    };
    QStringList shuffled = letters(10000, 26, 10);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    const std::vector<std::pair<QStringList, QStringList>> cases{
        {letters(10000, 50, 1), letters(10000, 50, 1)},  // a small vocabulary
        {letters(10000, 2, 10), letters(10000, 2, 10)},   // 10-letter words of two letters
        {letters(10000, 26, 10), shuffled},               // the same lines shuffled
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& [a, b] = cases[i];
        const QString d = Diff::unified(text(a), text(b), "f");
        EXPECT_EQ(applied(a, d), b) << i;
        const auto [added, removed] = Diff::stat(d);
        const int shortest = int(a.size() + b.size()) - 2 * commonLength(a, b);
        EXPECT_LE(added + removed, shortest * 1.1) << i;
    }
    // A cheap difference inside a long file is still a shortest one: 120
    // pairs of neighbouring lines swapped in 10,000, each swap one line
    // moved.
    QStringList a, b;
    for (int i = 0; i < 10000; ++i) a << QString("line %1").arg(i);
    b = a;
    for (int k = 0; k < 120; ++k) b.swapItemsAt(k * 83, k * 83 + 1);
    EXPECT_EQ(Diff::stat(Diff::unified(text(a), text(b), "f")), std::make_pair(120, 120));
}

// A block of a few hundred to a few thousand lines moved across a long file
// of code, down or up: the diff is a shortest one (the block out and in again), not a long
// stretch of the file replaced.
TEST(Diff, MovedBlocksGiveTheShortestDiff) {
    // Code-like lines: most are unique, braces, returns and blank lines recur.
    auto code = [](int lines) {
        QStringList l;
        for (int f = 0; l.size() < lines; ++f) {
            l << QString("function f%1(x) {").arg(f) << QString("  const v = x * %1;").arg(f) << "  if (v > 10) {"
              << QString("    log(\"f%1\", v);").arg(f) << "    return v;" << "  }" << "  return 0;" << "}" << "";
        }
        return l.mid(0, lines);
    };
    const struct {
        const char* name;
        int lines, from, count, to;
    } cases[] = {
        {"2,000 lines, moved down", 2000, 400, 300, 1500},
        {"2,000 lines, moved up", 2000, 1500, 301, 200},
        {"9,000 lines, moved down", 9000, 2000, 337, 7000},
        {"9,000 lines, moved up", 9000, 7000, 300, 1000},
        // Past a thousand lines the search must not give up on the block.
        {"9,000 lines, 1,300 moved down", 9000, 2000, 1300, 7000},
        {"9,000 lines, 1,500 moved down", 9000, 2000, 1500, 7000},
        {"9,000 lines, 1,500 moved up", 9000, 7000, 1500, 500},
        {"9,000 lines, 2,500 moved down", 9000, 1000, 2500, 6000},
        {"9,000 lines, 2,500 moved up", 9000, 6000, 2500, 1000},
        {"5,000 lines, 1,500 moved down", 5000, 1000, 1500, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList a = code(c.lines);
        QStringList b = a;
        const QStringList block = b.mid(c.from, c.count);
        b.remove(c.from, c.count);
        for (int k = 0; k < c.count; ++k) b.insert(c.to + k, block[k]);
        const QString d = Diff::unified(text(a), text(b), "src/big.js");
        ASSERT_EQ(applied(a, d), b);
        const auto [added, removed] = Diff::stat(d);
        const int shortest = diffpairs::shortestEdit(a, b);
        EXPECT_EQ(added + removed, shortest);
        EXPECT_LE(shortest, 2 * c.count);
    }
}

// Pairs that are costly to search exactly, or whose cheap splits take a
// moved block for one long replaced stretch: long moves of text and of code,
// unrelated files over a few words, neighbouring blocks swapped all through
// a file, several blocks moved at once, most of a file reordered, code where
// few lines occur once, a section of its own lines traded with a repetitive
// one. The diff stays within a tenth of a shortest script (a plain forward
// search finds its length) and its hunks take the old text to the new.
TEST(Diff, CostlyPairsStayNearTheShortest) {
    using namespace diffpairs;
    std::mt19937 rng(20261216);
    const QStringList text5 = prose(5000), code5 = code(5000), text6 = prose(6000), text9 = prose(9000),
                      code9 = code(9000), text10 = prose(10000), code10 = code(10000);
    std::mt19937 reordering(4711);
    const QStringList own = distinct(3760), recurring10 = recurringCode(10000, 95, reordering),
                      recurring8 = recurringCode(8000, 95, reordering);
    const auto [sectioned, traded] = sectionsTraded(1500, 3500, 10, reordering);
    const struct {
        const char* name;
        QStringList a, b;
    } cases[] = {
        {"text, 2,000 of 5,000 lines moved down", text5, moved(text5, 500, 2000, 2900)},
        {"text, 2,000 of 5,000 lines moved up", text5, moved(text5, 2900, 2000, 500)},
        {"code, 2,000 of 5,000 lines moved down", code5, moved(code5, 500, 2000, 2900)},
        {"text, 2,500 of 6,000 lines moved down", text6, moved(text6, 300, 2500, 3400)},
        {"text, 3,000 of 10,000 lines moved up", text10, moved(text10, 6500, 3000, 1000)},
        {"text, 4,000 of 9,000 lines moved down", text9, moved(text9, 200, 4000, 4800)},
        {"code, 4,000 of 9,000 lines moved up", code9, moved(code9, 4800, 4000, 200)},
        {"10,000 lines over 2 words", words(10000, 2, rng), words(10000, 2, rng)},
        {"10,000 lines over 6 words", words(10000, 6, rng), words(10000, 6, rng)},
        {"10,000 lines over 20 words", words(10000, 20, rng), words(10000, 20, rng)},
        {"text, blocks of 20 lines swapped", text10, swappedBlocks(text10, 20)},
        {"code, blocks of 20 lines swapped", code10, swappedBlocks(code10, 20)},
        {"text, three blocks moved", text9, severalMoved(text9, 3, 1500, rng)},
        {"text, three more blocks moved", text9, severalMoved(text9, 3, 1500, rng)},
        {"code, three blocks moved", code9, severalMoved(code9, 3, 1500, rng)},
        {"code, four lines in five replaced", code5, replacedLines(code5, 80, rng)},
        {"code, reversed", code5, reversed(code5)},
        {"3,760 lines each its own, three blocks of 620 reordered, then 2,386 moved to the end", own,
         moved(blocksReordered(own, 620, reordering), 0, 2386, 3760 - 2386)},
        {"code of recurring lines, 3,000 of 10,000 moved", recurring10, moved(recurring10, 1000, 3000, 6000)},
        {"code of recurring lines, the halves of 8,000 swapped", recurring8, halvesSwapped(recurring8)},
        {"1,500 lines of its own traded with 3,500 of two words, a tenth edited", sectioned, traded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString d = Diff::unified(text(c.a), text(c.b), "src/big.js");
        ASSERT_EQ(applied(c.a, d), c.b);
        const auto [added, removed] = Diff::stat(d);
        const int shortest = shortestEdit(c.a, c.b);
        EXPECT_GE(added + removed, shortest);
        EXPECT_LE(added + removed, shortest * 1.1);
    }
}
