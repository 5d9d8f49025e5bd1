// How the agent's views read and draw a unified diff: which lines show, how
// they are counted, where the cut falls, and what a selection copies.
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QProcess>
#include <gtest/gtest.h>

#include "agent/diff_text.h"
#include "agent/diff_view.h"
#include "design/fonts.h"
#include "engine/diff.h"
#include "support/real_input.h"
#include "support/child_test.h"

using namespace tavlen;

TEST(DiffText, KeepsEveryLineButTheHeaderBeforeTheFirstHunk) {
    struct Case {
        const char* diff;
        QStringList kept;
        int added, removed;
    };
    const Case cases[] = {
        // A two-line change: no header, its final line feed gives a blank row.
        {"--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-a\n+b\n c\n", {"@@ -1,2 +1,2 @@", "-a", "+b", " c", ""}, 1, 1},
        // A removed "-- x" and an added "++ y" are the file's own lines.
        {"--- a/f\n+++ b/f\n@@ -1 +1 @@\n--- x\n+++ y\n", {"@@ -1 +1 @@", "--- x", "+++ y", ""}, 1, 1},
        // The empty diff is one blank row.
        {"", {""}, 0, 0},
        // A header alone (identical texts) leaves the blank last row.
        {"--- a/f\n+++ b/f\n", {""}, 0, 0},
        // A line starting with "@" that is no hunk header is still dimmed, and kept.
        {"@@ -1 +1 @@\n@x\n", {"@@ -1 +1 @@", "@x", ""}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiffText::kept(QString::fromUtf8(c.diff)), c.kept) << c.diff;
        EXPECT_EQ(DiffText::stat(QString::fromUtf8(c.diff)), (DiffText::Stat{c.added, c.removed})) << c.diff;
    }
    EXPECT_EQ(DiffText::kind(u"@x"), DiffText::Kind::hunk);
    EXPECT_EQ(DiffText::kind(u" +x"), DiffText::Kind::plain);
}

TEST(DiffText, CountsAgreeWithTheSessionsDiff) {
    const QString old = "a\n-- dashes\nb\n", now = "a\n++ pluses\nb\n";
    const QString d = Diff::unified(old, now, "f.txt");
    const auto [added, removed] = Diff::stat(d);
    EXPECT_EQ(DiffText::stat(d), (DiffText::Stat{added, removed}));
    EXPECT_EQ(DiffText::stat(d), (DiffText::Stat{1, 1}));
}

TEST(DiffView, CutsAtTheLimitAndNamesWhatIsLeft) {
    const auto lines = [](int n) {
        QStringList l;
        for (int i = 0; i < n; ++i) l << QStringLiteral("+line %1").arg(i);
        return l;
    };
    const DiffView::Block cut = DiffView::block(lines(450), 400);
    EXPECT_EQ(cut.shown.size(), 400);
    EXPECT_EQ(cut.hidden, 50);
    // Lines, in their Russian plural, never the "стр." readers take for pages.
    const std::pair<int, const char*> notices[] = {{1, "… ещё 1 строка"},   {3, "… ещё 3 строки"},
                                                   {11, "… ещё 11 строк"},  {21, "… ещё 21 строка"},
                                                   {50, "… ещё 50 строк"}, {104, "… ещё 104 строки"}};
    for (const auto& [n, text] : notices) EXPECT_EQ(DiffView::notice(n), QString::fromUtf8(text)) << n;
    const DiffView::Block whole = DiffView::block(lines(400), 400);
    EXPECT_EQ(whole.hidden, 0);
    EXPECT_GT(DiffView::height(cut), DiffView::height(whole));  // the notice adds its line
}

TEST(DiffView, ADragSelectsLinesAndCopyGivesThemWithTheirPrefixes) {
    DiffView view;
    view.setDiff("--- a/f\n+++ b/f\n@@ -1,2 +1,2 @@\n-old line\n+new line\n same\n", 400);
    view.resize(420, view.heightForWidth(420));
    view.show();
    RealInput::turn();
    const qreal lh = DiffView::lineHeight();
    const QPoint first(30, int(DiffView::kInsetY + lh * 1.5)), last(30, int(DiffView::kInsetY + lh * 2.5));
    QTest::mousePress(&view, Qt::LeftButton, {}, first);
    RealInput::turn();
    QTest::mouseMove(&view, last);
    RealInput::turn();
    QTest::mouseRelease(&view, Qt::LeftButton, {}, last);
    RealInput::turn();
    EXPECT_EQ(view.selectedText(), "-old line\n+new line");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "-old line\n+new line");
}

TEST(DiffView, LongLinesScrollSidewaysInsteadOfWrapping) {
    DiffView view;
    view.setDiff("@@ -1 +1 @@\n+" + QString(400, u'x') + "\n", 400);
    view.resize(300, view.heightForWidth(300));
    view.show();
    RealInput::turn();
    EXPECT_EQ(view.heightForWidth(300), view.heightForWidth(3000));  // one line whatever the width
    QWheelEvent wheel(QPointF(50, 10), view.mapToGlobal(QPointF(50, 10)), QPoint(), QPoint(-120, 0), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_GT(view.scrollX(), 0);
}

// A block measured before the bundled faces are registered (a view built
// early, or a test that runs first in its process) must not keep that
// stand-in's line height: once they are there, every block is laid out to the
// lines it is drawn with. Only a fresh process has no faces yet, so the parent
// runs the check in a child of its own.
TEST(DiffViewChild, DISABLED_LinesFollowTheFaceRegisteredAfterTheFirstMeasure) {
    ASSERT_FALSE(QFontDatabase::families().contains("Geist Mono")) << "the child must start without the faces";
    const DiffView::Block block = DiffView::block(QStringList(11, QStringLiteral("+line")), 400);
    (void)DiffView::height(block);  // measured with the stand-in
    Fonts::registerAll();
    const QFont mono = Font::mono(DiffView::kFont);
    ASSERT_EQ(QFontInfo(mono).family(), "Geist Mono");
    const qreal line = std::ceil(QFontMetricsF(mono).height());
    EXPECT_EQ(DiffView::lineHeight(), line);
    EXPECT_EQ(DiffView::height(block), 2 * DiffView::kInsetY + 11 * line);
}

TEST(DiffView, LinesFollowTheFaceRegisteredAfterTheFirstMeasure) {
    const ChildTest child =
        runChildTest(QStringLiteral("DiffViewChild.DISABLED_LinesFollowTheFaceRegisteredAfterTheFirstMeasure"));
    EXPECT_TRUE(child.passed()) << child.out.constData();
}
