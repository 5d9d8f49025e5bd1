// The line diff: splitting, the unified text with its hunks, the counts and
// the cache the changes list reads.
#include <gtest/gtest.h>

#include "engine/diff.h"
#include "engine/diff_cache.h"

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

TEST(Diff, CacheComputesOncePerPathAndContent) {
    DiffCache cache;
    const Change c{"a.txt", QString("new\n"), QString("old\n")};
    const ChangeDiff& first = cache.of(c);
    EXPECT_EQ(first.added, 1);
    EXPECT_EQ(first.removed, 1);
    EXPECT_EQ(&cache.of(c), &first);  // the same entry, not a new diff
    const Change later{"a.txt", QString("newer\nline\n"), QString("old\n")};
    EXPECT_EQ(cache.of(later).added, 2);
    EXPECT_EQ(cache.size(), 1);
    cache.prune({});
    EXPECT_EQ(cache.size(), 0);
}
