// The usage overview: deriving everything the cards show from a year-long
// report with 50 models (alone, and with the reply's parse before it), and
// one frame of the whole page while the pointer moves over a chart.
#include "bench_main.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
#include "state/store.h"

using namespace tavlen;

namespace {

// The service's reply for a year of 50 models, as JSON text: every day has
// a row per model, so the page gets 18,250 rows of "by_day_model".
QByteArray yearReply(int days, int models) {
    const QStringList keys = windowDays(days);
    QJsonArray byModel, byDay, byDayModel, heat;
    for (int m = 0; m < models; ++m)
        byModel.append(QJsonObject{{"model", QStringLiteral("model-%1").arg(m)},
                                   {"requests", 1000 - m * 7},
                                   {"input_tokens", 1e6},
                                   {"output_tokens", 2e5},
                                   {"spent", (m * 7919) % 5000}});
    for (int i = 0; i < keys.size(); ++i) {
        byDay.append(QJsonObject{{"date", keys[i]}, {"requests", i % 60}, {"tokens", i * 9800}, {"spent", i * 6000}});
        for (int m = 0; m < models; ++m)
            byDayModel.append(QJsonObject{{"date", keys[i]},
                                          {"requests", 1},
                                          {"tokens", (i + m) % 97 * 100},
                                          {"spent", 5},
                                          {"model", QStringLiteral("model-%1").arg(m)}});
    }
    for (int d = 1; d <= 7; ++d)
        for (int h = 0; h < 24; ++h)
            heat.append(QJsonObject{{"dow", d}, {"hour", h}, {"requests", (d * h) % 13}, {"tokens", d * h * 100}});
    const QJsonObject reply{{"by_model", byModel}, {"by_day", byDay}, {"by_day_model", byDayModel}, {"heat", heat},
                            {"period", QJsonObject{{"requests", 1e4}, {"tokens", 1e8}, {"spent", 5e7}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Everything the page derives from a loaded report before it builds its
// cards, as the page does it: the window's days, the aggregation, the day
// bars' stacks from the rows the page hands them, and the heatmap's grid.
size_t derive(const UsageReport& report, int days) {
    const QStringList keys = windowDays(days);
    const UsageAggregation a = UsageAggregation::make(report, keys, std::nullopt);
    const QList<UsageReport::Day> rows = *report.byDayModel;
    const auto amounts = StackedBars::amounts(keys, rows, a.kept);
    const Heatmap::Grid grid = Heatmap::grid(report.heat);
    return size_t(a.spendRows.size() + amounts.size() + grid.size());
}

// The derivations alone, from a report read from the service's reply (its
// strings are each their own, as they are after a real load).
void AggregateYear(benchmark::State& state) {
    const UsageReport report(J(QJsonDocument::fromJson(yearReply(365, 50))));
    for (auto _ : state) benchmark::DoNotOptimize(derive(report, 365));
}
BENCHMARK(AggregateYear)->Unit(benchmark::kMillisecond);

// The whole load to the page's data: the reply's text parsed, read into the
// report, and everything derived from it.
void LoadYear(benchmark::State& state) {
    const QByteArray reply = yearReply(365, 50);
    for (auto _ : state) {
        const UsageReport report(J(QJsonDocument::fromJson(reply)));
        benchmark::DoNotOptimize(derive(report, 365));
    }
    state.SetBytesProcessed(state.iterations() * reply.size());
}
BENCHMARK(LoadYear)->Unit(benchmark::kMillisecond);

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
