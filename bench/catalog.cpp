// The built-in catalog is parsed once, on first use, on whatever thread
// touches it first: a full parse of the compiled-in resource must stay
// well under 10 ms.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include "service/cabinet.h"

using namespace tavlen;

static QByteArray resource() {
    QFile file(":/resources/catalog.json");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

static void BM_CatalogParse(benchmark::State& state) {
    const QByteArray bytes = resource();
    if (bytes.isEmpty()) {
        state.SkipWithError("catalog resource missing");
        return;
    }
    for (auto _ : state) {
        Cabinet cabinet(bytes);
        benchmark::DoNotOptimize(cabinet.ru.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_CatalogParse)->Unit(benchmark::kMillisecond);

// The table grows to about 1,150 entries as the screens land: the same
// catalog with its translation table filled up to that size.
static void BM_CatalogParseFullTable(benchmark::State& state) {
    QJsonObject root = QJsonDocument::fromJson(resource()).object();
    QJsonObject ru = root.value("ru").toObject();
    for (int i = 0; ru.size() < 1155; ++i)
        ru.insert(QStringLiteral("Interface text number %1 of a typical length").arg(i),
                  QStringLiteral("Текст интерфейса номер %1 обычной длины").arg(i));
    root.insert("ru", ru);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    for (auto _ : state) {
        Cabinet cabinet(bytes);
        benchmark::DoNotOptimize(cabinet.ru.size());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_CatalogParseFullTable)->Unit(benchmark::kMillisecond);

// Reading the resource and parsing it, as the first access to Cabinet::shared() does.
static void BM_CatalogLoadFromResource(benchmark::State& state) {
    for (auto _ : state) {
        Cabinet cabinet;
        benchmark::DoNotOptimize(cabinet.connectors.size());
    }
}
BENCHMARK(BM_CatalogLoadFromResource)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
