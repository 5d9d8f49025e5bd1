// The usage overview: deriving everything the cards show from a year-long
// report with 50 models, and one frame of the whole page while the pointer
// moves over a chart.
#include "bench_main.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "service/paths.h"
#include "design/anim.h"
#include "design/breakpoints.h"
#include "overview/heatmap.h"
#include "overview/overview_page.h"
#include "overview/stacked_bars.h"
#include "overview/usage_aggregation.h"
#include "overview/viz.h"
#include "store.h"

using namespace tavlen;

namespace {

UsageReport yearReport(int days, int models) {
    UsageReport r;
    const QStringList keys = windowDays(days);
    for (int m = 0; m < models; ++m)
        r.byModel.append(
            {QStringLiteral("model-%1").arg(m), double(1000 - m * 7), 1e6, 2e5, double((m * 7919) % 5000)});
    QList<UsageReport::Day> dayModel;
    for (int i = 0; i < keys.size(); ++i) {
        r.byDay.append({keys[i], double(i % 60), double(i * 9800), double(i * 6000), {}});
        for (int m = 0; m < models; ++m)
            dayModel.append({keys[i], 1, double((i + m) % 97 * 100), 5, r.byModel[m].model});
    }
    r.byDayModel = dayModel;
    for (int d = 1; d <= 7; ++d)
        for (int h = 0; h < 24; ++h) r.heat.append({d, h, double((d * h) % 13), double(d * h * 100)});
    r.period = UsageReport::Totals{1e4, 1e8, 5e7};
    return r;
}

void AggregateYear(benchmark::State& state) {
    const UsageReport report = yearReport(365, 50);
    for (auto _ : state) {
        const QStringList keys = windowDays(365);
        const UsageAggregation a = UsageAggregation::make(report, keys, std::nullopt);
        const auto amounts = StackedBars::amounts(keys, *report.byDayModel, a.kept);
        const Heatmap::Grid grid = Heatmap::grid(report.heat);
        benchmark::DoNotOptimize(a.spendRows.size() + amounts.size() + grid.size());
    }
}
BENCHMARK(AggregateYear)->Unit(benchmark::kMillisecond);

// The demo page in a window of the default size; each frame moves the
// pointer to the next heatmap cell and paints the whole page as the window
// shows it.
void HoverFrame(benchmark::State& state) {
    QTemporaryDir dir;
    Paths::setRootForTests(dir.path());
    qputenv("TAVLEN_DEMO", "1");
    Store store;
    QWidget window;
    window.resize(1180, 780);
    auto* col = new QVBoxLayout(&window);
    col->setContentsMargins(0, 0, 0, 0);
    Breakpoints::set(&window, 1180);
    auto* page = new OverviewPage(store, &window);
    col->addWidget(page);
    window.show();
    for (int i = 0; i < 200 && page->state() != OverviewPage::State::loaded; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    HeatGrid* grid = nullptr;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (auto* g = dynamic_cast<HeatGrid*>(w)) grid = g;
    if (!grid) {
        state.SkipWithError("the page did not load");
        return;
    }
    QImage frame(page->size(), QImage::Format_ARGB32_Premultiplied);
    int cell = 0;
    for (auto _ : state) {
        cell = (cell + 1) % (7 * 24);
        const QPointF at(HeatGrid::kLabel + 4 + (cell % 24) * (grid->cellWidth() + HeatGrid::kGap),
                         (cell / 24) * (HeatGrid::kCellH + HeatGrid::kGap) + 5);
        QMouseEvent move(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(grid, &move);
        page->render(&frame);
    }
    qunsetenv("TAVLEN_DEMO");
}
BENCHMARK(HoverFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    AnimClock::setInstant(true);
    return runBenchmarks(argc, argv, BenchApp::views);
}
