// The line diff on large files: a long file with a few scattered edits (the
// common case of the agent's staging), two files with no line in common, and
// pairs that a full search would spend long on: lines of a small vocabulary,
// random 10-letter lines shuffled, words of two letters; and a block of code
// moved across a long file, whose diff must stay the shortest one. The budget
// is 50 ms for any pair of 10,000-line files. Peak memory is reported as a
// counter from the process's high-water mark.
#include <algorithm>
#include <benchmark/benchmark.h>

#include <QFile>
#include <QHash>
#include <vector>

#include "bench_main.h"
#include "engine/diff.h"
#include "../tests/support/common_length.h"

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

QString randomLine(quint32& seed, int alphabet, int length) {
    QString s;
    for (int k = 0; k < length; ++k) {
        seed = seed * 1103515245u + 12345u;
        s += QChar('a' + int((seed >> 16) % quint32(alphabet)));
    }
    return s;
}

// The same 10,000 random 10-letter lines in two orders.
void BM_DiffRandomLinesShuffled(benchmark::State& state) {
    quint32 seed = 11;
    QStringList lines;
    for (int i = 0; i < 10000; ++i) lines << randomLine(seed, 26, 10);
    QStringList other = lines;
    for (qsizetype i = other.size() - 1; i > 0; --i) {
        seed = seed * 1103515245u + 12345u;
        other.swapItemsAt(i, qsizetype((seed >> 8) % quint32(i + 1)));
    }
    const QString old = lines.join('\n') + '\n', now = other.join('\n') + '\n';
    for (auto _ : state) benchmark::DoNotOptimize(Diff::unified(old, now, QStringLiteral("random.txt")));
}
BENCHMARK(BM_DiffRandomLinesShuffled)->Unit(benchmark::kMillisecond);

// 10-letter words of two letters: a thousand lines that recur everywhere.
void BM_DiffTwoLetterWords(benchmark::State& state) {
    quint32 seed = 5;
    QString old, now;
    for (int i = 0; i < 10000; ++i) old += randomLine(seed, 2, 10) + '\n';
    for (int i = 0; i < 10000; ++i) now += randomLine(seed, 2, 10) + '\n';
    for (auto _ : state) benchmark::DoNotOptimize(Diff::unified(old, now, QStringLiteral("ab.txt")));
}
BENCHMARK(BM_DiffTwoLetterWords)->Unit(benchmark::kMillisecond);

// Code-like lines: most are unique, braces, returns and blank lines recur.
QStringList codeLines(int lines) {
    QStringList l;
    for (int f = 0; l.size() < lines; ++f)
        l << QStringLiteral("function f%1(x) {").arg(f) << QStringLiteral("  const v = x * %1;").arg(f)
          << QStringLiteral("  if (v > 10) {") << QStringLiteral("    log(\"f%1\", v);").arg(f)
          << QStringLiteral("    return v;") << QStringLiteral("  }") << QStringLiteral("  return 0;")
          << QStringLiteral("}") << QString();
    return l.mid(0, lines);
}

// The changed lines of a shortest script: both lengths less twice the
// longest common subsequence.
int shortestChanges(const QStringList& a, const QStringList& b) {
    return int(a.size() + b.size()) - 2 * commonLength(a, b);
}

// A block (300 lines, or the second argument) moved from the first quarter
// of the file to past its middle, as the agent does when it reorders a file. `over_shortest` is how
// much longer our diff is than a shortest one (0 when it is a shortest).
void BM_DiffMovedBlock(benchmark::State& state) {
    const int lines = int(state.range(0));
    const QStringList a = codeLines(lines);
    QStringList b = a;
    const int count = state.range(1);
    const int from = lines / 5, to = std::min(lines * 3 / 4, lines - count);
    const QStringList block = b.mid(from, count);
    b.remove(from, count);
    for (int k = 0; k < count; ++k) b.insert(to + k, block[k]);
    const QString old = a.join('\n') + '\n', now = b.join('\n') + '\n';
    QString d;
    for (auto _ : state) benchmark::DoNotOptimize(d = Diff::unified(old, now, QStringLiteral("src/big.js")));
    const auto [added, removed] = Diff::stat(d);
    state.counters["changed"] = added + removed;
    state.counters["over_shortest"] = double(added + removed) / shortestChanges(a, b) - 1;
}
BENCHMARK(BM_DiffMovedBlock)
    ->Args({2000, 300})
    ->Args({9000, 300})
    ->Args({9000, 1500})
    ->Args({9000, 2500})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::core);
}
