// The overview's painters hand their texts whole to the design layer, which
// cuts only what the design lets it cut and notes every cut: in the demo
// window at the widths where the tiles, the donut and its legend and the
// daily chart ran short, nothing is noted whole that was drawn cut, nothing
// is cut that fits once set smaller, wrapped or moved, and a date the chart
// leaves out is noted as left out.
#include <QScrollArea>

#include "design/paint_log.h"
#include "overview/area_chart.h"
#include "overview/donut.h"
#include "overview/kpi.h"
#include "service/translation.h"
#include "shell/shell_fixture.h"
#include "window/app_root.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

enum class Painter { tiles, donutTotal, chargedTile, legend, dateLabels };

struct Case {
    const char* name;
    Painter painter;
    bool extreme;
    int width;
};

// The window widths of the reports, the side panel open.
const Case kCases[] = {
    {"tiles_768", Painter::tiles, false, 768},
    {"tiles_800", Painter::tiles, false, 800},
    {"tiles_810", Painter::tiles, false, 810},
    {"donut_total_extreme", Painter::donutTotal, true, 1180},
    {"charged_tile_extreme", Painter::chargedTile, true, 800},
    {"legend_1180", Painter::legend, false, 1180},
    {"legend_1024", Painter::legend, false, 1024},
    {"legend_extreme_1180", Painter::legend, true, 1180},
    {"date_labels_400", Painter::dateLabels, false, 400},
};

template <class W>
QList<W*> shown(QWidget* root) {
    QList<W*> out;
    // By dynamic_cast: the painters declare no meta-object of their own.
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* hit = dynamic_cast<W*>(w); hit && w->isVisibleTo(root)) out << hit;
    return out;
}

std::string quoted(const QString& s) {
    return (QString::fromUtf8("«") + s + QString::fromUtf8("»")).toStdString();
}

class PaintedCuts : public ShellFixture, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override {
        for (const char* v : {"TAVLEN_TAB", "TAVLEN_EXTREME"}) qunsetenv(v);
        PaintLog::setOn(false);
        ShellFixture::TearDown();
    }

    // The window drawn once with the log on, its pages whole.
    void draw(AppRoot& root) {
        const PaintLogGuard paintLogBack;
        PaintLog::setOn(true);
        PaintLog::takeTexts();
        PaintLog::takeDrops();
        root.grab();
        for (QScrollArea* area : root.findChildren<QScrollArea*>())
            if (area->isVisibleTo(&root) && area->widget()) area->widget()->grab();
        texts = PaintLog::takeTexts();
        drops = PaintLog::takeDrops();
        PaintLog::setOn(false);
    }

    QList<PaintLog::Text> in(QWidget* w) const {
        QList<PaintLog::Text> out;
        for (const PaintLog::Text& t : texts)
            if (t.widget == w) out << t;
        return out;
    }

    // `whole` drawn in `w` as it is, not cut.
    void expectWhole(QWidget* w, const QString& whole) {
        const QList<PaintLog::Text> mine = in(w);
        const bool drawn = std::any_of(mine.begin(), mine.end(), [&](const PaintLog::Text& t) {
            return t.text == whole && t.shown == whole && !t.cut;
        });
        EXPECT_TRUE(drawn) << quoted(whole) << " is not drawn whole";
    }

    QList<PaintLog::Text> texts;
    QList<PaintLog::Drop> drops;
};

TEST_P(PaintedCuts, NothingIsNotedWholeThatWasDrawnCut) {
    const Case& c = GetParam();
    qputenv("TAVLEN_TAB", "overview");
    if (c.extreme) qputenv("TAVLEN_EXTREME", "1");
    startDemo();
    AppRoot root(*store);
    root.resize(c.width, 780);
    root.show();
    loaded(root);
    ASSERT_TRUE(store->sidebarOpen());
    draw(root);
    // The whole page as drawn, to be looked at.
    QWidget* page = nullptr;
    for (QScrollArea* area : root.findChildren<QScrollArea*>())
        if (area->isVisibleTo(&root) && area->widget() && (!page || area->widget()->height() > page->height()))
            page = area->widget();
    if (page) page->grab().save(shotPath(QStringLiteral("overview-cuts-%1").arg(c.name)));

    QList<QWidget*> painters;
    switch (c.painter) {
        case Painter::tiles:
        case Painter::chargedTile:
            for (Kpi* k : shown<Kpi>(&root)) painters << k;
            break;
        case Painter::donutTotal:
        case Painter::legend:
            for (Donut* d : shown<Donut>(&root)) painters << d;
            break;
        case Painter::dateLabels:
            for (AreaChart* a : shown<AreaChart>(&root)) painters << a;
            break;
    }
    ASSERT_FALSE(painters.isEmpty());
    // The rule for every text of these painters: a text with an ellipsis
    // the whole text lacks was cut, and must be noted so.
    for (QWidget* w : painters)
        for (const PaintLog::Text& t : in(w)) {
            const QString ellipsis(QChar(0x2026));
            EXPECT_FALSE(!t.cut && t.shown.contains(ellipsis) && !t.text.contains(ellipsis))
                << quoted(t.shown) << " was drawn cut but noted whole";
            EXPECT_FALSE(t.cut && t.fit == TextFit::whole) << quoted(t.text) << " is cut to " << quoted(t.shown);
        }

    switch (c.painter) {
        case Painter::tiles:
            for (QWidget* w : painters) {
                auto* k = static_cast<Kpi*>(w);
                if (k->shownDelta().rest.isEmpty()) continue;
                // The comparison's words, on as many lines as they take.
                QStringList words;
                for (const PaintLog::Text& t : in(k)) words << t.shown;
                EXPECT_TRUE(words.join(QLatin1Char(' ')).contains(k->shownDelta().rest.trimmed()))
                    << qPrintable(words.join(" | "));
                expectWhole(k, k->shownDelta().change);
            }
            break;
        case Painter::chargedTile:
            for (QWidget* w : painters)
                if (w->accessibleName().startsWith(L("Charged"))) expectWhole(w, static_cast<Kpi*>(w)->value());
            break;
        case Painter::donutTotal:
            for (QWidget* w : painters) {
                auto* d = static_cast<Donut*>(w);
                const QString figure = d->holeTexts().first;
                expectWhole(d, figure);
                // The figure's line keeps off the ring, drawn at its widest
                // (a hovered arc): every corner stays 3 px inside its edge.
                const QRectF ring = d->ringRect();
                const qreal inner = ring.width() / 2 - Donut::kInset - Donut::kLineHot / 2;
                for (const PaintLog::Text& t : in(d)) {
                    if (t.text != figure) continue;
                    for (const QPointF corner :
                         {t.ink.topLeft(), t.ink.topRight(), t.ink.bottomLeft(), t.ink.bottomRight()}) {
                        const QPointF off = corner - ring.center();
                        EXPECT_LE(std::hypot(off.x(), off.y()), inner - 3)
                            << quoted(figure) << " reaches the ring at " << corner.x() << "," << corner.y();
                    }
                }
            }
            break;
        case Painter::legend:
            for (QWidget* w : painters) {
                auto* d = static_cast<Donut*>(w);
                for (int i = 0; i < d->readerRowCount(); ++i) {
                    const QString name = d->readerRowText(i).section(QStringLiteral(": "), 0, 0);
                    expectWhole(d, name);
                    // Where the legend went under the ring, the chart grew to hold it.
                    for (const PaintLog::Text& t : in(d))
                        if (t.text == name)
                            EXPECT_LE(t.ink.bottom(), d->height() + 1) << quoted(name) << " lies below the chart";
                }
            }
            break;
        case Painter::dateLabels:
            for (QWidget* w : painters) {
                auto* a = static_cast<AreaChart*>(w);
                const int n = a->readerRowCount();
                ASSERT_GT(n, 0);
                // Under the plot: the dates drawn, by their days, the last
                // day's the rightmost; and those noted as left out.
                QList<PaintLog::Text> dates;
                for (const PaintLog::Text& t : in(a))
                    if (t.ink.top() >= a->height() - AreaChart::kBottom) dates << t;
                ASSERT_FALSE(dates.isEmpty());
                std::sort(dates.begin(), dates.end(), [](const PaintLog::Text& x, const PaintLog::Text& y) {
                    return x.ink.right() > y.ink.right();
                });
                QList<int> days{n - 1};
                for (qsizetype k = 1; k < dates.size(); ++k) days << a->dayAt(dates[k].ink.center().x());
                int left = 0;
                for (const PaintLog::Drop& d : drops) left += d.widget == a;
                // The dates stand at one regular step counted back from the
                // last day: every day of that step has its date, drawn or
                // noted as left out.
                const int step = days.size() > 1 ? days[0] - days[1] : n;
                EXPECT_GE(step, AreaChart::labelStep(n));
                for (qsizetype k = 1; k < days.size(); ++k)
                    EXPECT_EQ(days[k - 1] - days[k], step) << "the dates stand at no regular step";
                EXPECT_EQ(days.size() + left, (n - 1) / step + 1) << "a date was left out unnoted";
            }
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Painters, PaintedCuts, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
