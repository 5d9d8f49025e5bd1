// The line diff on large files: a long file with a few scattered edits (the
// common case of the agent's staging), two files with no line in common, and
// two files of the same few lines in another order (the hardest search).
// Peak memory is reported as a counter from the process's high-water mark.
#include <benchmark/benchmark.h>

#include <QFile>

#include "bench_main.h"
#include "engine/diff.h"

namespace {

QString numberedText(int lines, const char* stem) {
    QString s;
    for (int i = 0; i < lines; ++i) s += QStringLiteral("%1 line %2 of the file\n").arg(QLatin1String(stem)).arg(i);
    return s;
}

// Resident high-water mark of the process in megabytes (Linux).
double peakMegabytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void BM_DiffScatteredEdits(benchmark::State& state) {
    const QString old = numberedText(10000, "same");
    QString now = old;
    for (int k = 0; k < 10; ++k)
        now.replace(QStringLiteral("same line %1 of").arg(k * 997 + 13), QStringLiteral("edited %1").arg(k));
    for (auto _ : state) benchmark::DoNotOptimize(Diff::unified(old, now, QStringLiteral("big.txt")));
}
BENCHMARK(BM_DiffScatteredEdits)->Unit(benchmark::kMillisecond);

void BM_DiffAllDifferent(benchmark::State& state) {
    const QString old = numberedText(10000, "old");
    const QString now = numberedText(10000, "new");
    const double before = peakMegabytes();
    for (auto _ : state) benchmark::DoNotOptimize(Diff::unified(old, now, QStringLiteral("big.txt")));
    state.counters["peak_growth_MB"] = peakMegabytes() - before;
}
BENCHMARK(BM_DiffAllDifferent)->Unit(benchmark::kMillisecond);

// Lines from a small vocabulary in two shuffles: many matches everywhere,
// so the difference search itself does the work.
void BM_DiffShuffledVocabulary(benchmark::State& state) {
    QString old, now;
    quint32 seed = 7;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int i = 0; i < 10000; ++i) old += QStringLiteral("w%1\n").arg(next() % 50);
    for (int i = 0; i < 10000; ++i) now += QStringLiteral("w%1\n").arg(next() % 50);
    const double before = peakMegabytes();
    for (auto _ : state) benchmark::DoNotOptimize(Diff::unified(old, now, QStringLiteral("mix.txt")));
    state.counters["peak_growth_MB"] = peakMegabytes() - before;
}
BENCHMARK(BM_DiffShuffledVocabulary)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::core);
}
