// The overview page in demo mode at the widths users meet, in both themes:
// nothing clipped or outside its parent, and a picture of each.
#include <QAbstractScrollArea>
#include <QScrollArea>

#include "overview/heatmap.h"
#include "overview/chart_tip.h"
#include "overview/stacked_bars.h"
#include "overview_fixture.h"
#include "window/app_root.h"

using namespace tavlen;

namespace {

// Every shown widget lies inside its parent, except inside the areas that
// scroll sideways on purpose.
void expectInsideParents(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->parentWidget()) continue;
        QWidget* parent = w->parentWidget();
        if (qobject_cast<QAbstractScrollArea*>(parent->parentWidget())) continue;  // a scrolled viewport's content
        const QRect inner = parent->rect().adjusted(-1, -1, 1, 1);
        EXPECT_TRUE(inner.contains(w->geometry()))
            << w->metaObject()->className() << " " << w->accessibleName().toStdString() << " at " << w->geometry().x()
            << "," << w->geometry().y() << " " << w->width() << "x" << w->height() << " in "
            << parent->metaObject()->className() << " " << parent->width() << "x" << parent->height();
    }
}

template <class W>
W* findView(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* hit = dynamic_cast<W*>(w)) return hit;
    return nullptr;
}

}  // namespace

class OverviewShotsTest : public OverviewFixture {};

TEST_F(OverviewShotsTest, DemoPageAtEveryWidthInBothThemes) {
    qputenv("TAVLEN_DEMO", "1");
    QCoro::waitFor(store->start());
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 900, 768, 700, 640, 600, 400}) {
            SCOPED_TRACE(std::string(theme) + " " + std::to_string(width));
            OverviewPage& p = open(width, 900);
            ASSERT_EQ(p.state(), OverviewPage::State::loaded);
            auto* scroll = p.findChild<QScrollArea*>();
            ASSERT_TRUE(scroll);
            QWidget* content = scroll->widget();
            // The page wants no sideways scrolling of its own.
            EXPECT_LE(content->minimumSizeHint().width(), scroll->viewport()->width() + 1);
            expectInsideParents(content);
            const QImage shot = content->grab().toImage();
            EXPECT_TRUE(shot.save(shotPath(QStringLiteral("overview_%1_%2").arg(theme).arg(width))));
            window.reset();
        }
    }
    qunsetenv("TAVLEN_DEMO");
}

TEST_F(OverviewShotsTest, HoverTooltipsOverflowTheirCharts) {
    qputenv("TAVLEN_DEMO", "1");
    QCoro::waitFor(store->start());
    OverviewPage& p = open(1180, 1400);
    HeatGrid* grid = findView<HeatGrid>(p.body());
    ASSERT_TRUE(grid);
    // The last hour of Sunday: the card stands left of the pointer, below the grid's bottom.
    hover(grid, QPointF(grid->width() - 4, 6 * 17 + 7));
    EXPECT_TRUE(TipLayer::of(grid)->showing());
    window->grab().toImage().save(shotPath("overview_hover_heatmap"));
    StackedBars* bars = findView<StackedBars>(p.body());
    hover(bars, QPointF(60, 30));
    window->grab().toImage().save(shotPath("overview_hover_bars"));
    qunsetenv("TAVLEN_DEMO");
}

// The page as the demo window shows it when TAVLEN_TAB names it.
TEST_F(OverviewShotsTest, DemoWindowOpensOnTheOverview) {
    qputenv("TAVLEN_DEMO", "1");
    qputenv("TAVLEN_TAB", "overview");
    QCoro::waitFor(store->start());
    qunsetenv("TAVLEN_TAB");
    ASSERT_EQ(store->page(), Page::overview);
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 700}) {
            AppRoot root(*store);
            root.resize(width, 780);
            root.show();
            OverviewPage* p = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                settle();
                p = findView<OverviewPage>(&root);
                return p && p->state() == OverviewPage::State::loaded;
            }));
            settle();
            EXPECT_TRUE(
                root.grab().toImage().save(shotPath(QStringLiteral("overview_window_%1_%2").arg(theme).arg(width))));
        }
    }
    qunsetenv("TAVLEN_DEMO");
}
