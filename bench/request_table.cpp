// The request table with pages of 25 and 100 rows: painting one window-high
// frame of it, in both arrangements. Only the rows in view are drawn; the
// grid's texts and column widths are worked out once per page of rows.
#include "bench_main.h"

#include <QPixmap>
#include <QJsonObject>
#include <QPainter>

#include "design/breakpoints.h"
#include "design/request_table.h"
#include "model/history_item.h"

using namespace tavlen;

namespace {

QList<HistoryItem> rows(int n) {
    QList<HistoryItem> out;
    for (int i = 0; i < n; ++i)
        out << HistoryItem::fromJson(J(QJsonValue(QJsonObject{{"time", "2026-05-01T12:30:45Z"},
                                                              {"model", i % 3 ? "claude-sonnet-5-5" : "gpt-image-1"},
                                                              {"input_tokens", 1000 + i * 37},
                                                              {"output_tokens", 200 + i},
                                                              {"cache_read", i * 11},
                                                              {"charged", 12.5 * i},
                                                              {"duration_ms", 800 + i * 13}})),
                                     i);
    return out;
}

void PaintRequestTable(benchmark::State& state) {
    const int width = int(state.range(0));
    QWidget host;
    Breakpoints::set(&host, width);
    auto* table = new RequestTable(&host);
    table->setItems(rows(int(state.range(1))));
    table->resize(width - 48, table->heightForWidth(width - 48));
    for (auto _ : state) {
        const QPixmap frame = table->grab(QRect(0, 0, width - 48, 780));
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}
BENCHMARK(PaintRequestTable)->Args({1180, 25})->Args({1180, 100})->Args({600, 100})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::views);
}
