// The line diff on large files: a long file with a few scattered edits (the
// common case of the agent's staging), two files with no line in common, and
// pairs that a full search would spend long on: lines of a small vocabulary,
// random 10-letter lines shuffled, words of two letters, unrelated files over
// a few words; blocks moved across a long file of code or of text, one block
// or several, and neighbouring blocks swapped all through one; files mostly
// reordered, code where few lines occur once, and a section of its own lines
// traded with one of two words. The budget is 50 ms for any pair of
// 10,000-line files. `over_shortest` says how much longer a diff is than a
// shortest one (0 when it is one). Peak memory is reported as a counter from
// the process's high-water mark. A sweep of compound pairs reports the worst
// of several hundred.
#include <algorithm>
#include <ctime>
#include <random>
#include <tuple>
#include <benchmark/benchmark.h>

#include <QFile>
#include <QHash>
#include <vector>

#include "bench_main.h"
#include "engine/diff.h"
#include "../tests/support/diff_pairs.h"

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

// How much longer the diff is than a shortest one (0 when it is a shortest).
void countChanges(benchmark::State& state, const QStringList& a, const QStringList& b, const QString& d) {
    const auto [added, removed] = Diff::stat(d);
    state.counters["changed"] = added + removed;
    state.counters["over_shortest"] = double(added + removed) / std::max(1, diffpairs::shortestEdit(a, b)) - 1;
}

QString joined(const QStringList& lines) {
    return lines.join('\n') + '\n';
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
    QString d;
    for (auto _ : state) benchmark::DoNotOptimize(d = Diff::unified(old, now, QStringLiteral("mix.txt")));
    countChanges(state, Diff::lines(old), Diff::lines(now), d);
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
    QString d;
    for (auto _ : state) benchmark::DoNotOptimize(d = Diff::unified(old, now, QStringLiteral("random.txt")));
    countChanges(state, Diff::lines(old), Diff::lines(now), d);
}
BENCHMARK(BM_DiffRandomLinesShuffled)->Unit(benchmark::kMillisecond);

// 10-letter words of two letters: a thousand lines that recur everywhere.
void BM_DiffTwoLetterWords(benchmark::State& state) {
    quint32 seed = 5;
    QString old, now;
    for (int i = 0; i < 10000; ++i) old += randomLine(seed, 2, 10) + '\n';
    for (int i = 0; i < 10000; ++i) now += randomLine(seed, 2, 10) + '\n';
    QString d;
    for (auto _ : state) benchmark::DoNotOptimize(d = Diff::unified(old, now, QStringLiteral("ab.txt")));
    countChanges(state, Diff::lines(old), Diff::lines(now), d);
}
BENCHMARK(BM_DiffTwoLetterWords)->Unit(benchmark::kMillisecond);

// The lines of a file: code, where most lines recur (the argument 0), or
// text, where nearly every line is its own (1).
QStringList fileLines(int lines, int64_t kind) {
    return kind ? diffpairs::prose(lines) : diffpairs::code(lines);
}

// A block moved across a file, as the agent does when it reorders one: the
// file's length, where the block starts, its length, where it starts after
// the move, and the kind of lines.
void BM_DiffMovedBlock(benchmark::State& state) {
    const QStringList a = fileLines(int(state.range(0)), state.range(4));
    const QStringList b = diffpairs::moved(a, int(state.range(1)), int(state.range(2)), int(state.range(3)));
    const QString old = joined(a), now = joined(b);
    QString d;
    for (auto _ : state) benchmark::DoNotOptimize(d = Diff::unified(old, now, QStringLiteral("src/big.js")));
    countChanges(state, a, b, d);
}
BENCHMARK(BM_DiffMovedBlock)
    ->Args({2000, 400, 300, 1500, 0})
    ->Args({9000, 1800, 300, 6750, 0})
    ->Args({9000, 1800, 1500, 6750, 0})
    ->Args({9000, 1800, 2500, 6500, 0})
    ->Args({5000, 500, 2000, 2900, 0})
    ->Args({5000, 2900, 2000, 500, 0})
    ->Args({6000, 300, 2500, 3400, 0})
    ->Args({10000, 1000, 3000, 6500, 0})
    ->Args({10000, 6500, 3000, 1000, 0})
    ->Args({9000, 200, 4000, 4800, 0})
    ->Args({9000, 4800, 4000, 200, 0})
    ->Args({9000, 1800, 2500, 6500, 1})
    ->Args({5000, 500, 2000, 2900, 1})
    ->Args({6000, 300, 2500, 3400, 1})
    ->Args({10000, 1000, 3000, 6500, 1})
    ->Args({9000, 200, 4000, 4800, 1})
    ->Unit(benchmark::kMillisecond);

// Two unrelated 10,000-line files over a few words (the argument): a
// shortest script is truly costly to find, a good one must still be found.
void BM_DiffRandomWords(benchmark::State& state) {
    std::mt19937 rng(unsigned(state.range(0)));
    const QStringList a = diffpairs::words(10000, int(state.range(0)), rng);
    const QStringList b = diffpairs::words(10000, int(state.range(0)), rng);
    const QString old = joined(a), now = joined(b);
    QString d;
    for (auto _ : state) benchmark::DoNotOptimize(d = Diff::unified(old, now, QStringLiteral("words.txt")));
    countChanges(state, a, b, d);
}
BENCHMARK(BM_DiffRandomWords)->Arg(2)->Arg(6)->Arg(20)->Unit(benchmark::kMillisecond);

// Every two neighbouring blocks of twenty lines swapped through a file of
// 10,000: many small moves, a long script in all.
void BM_DiffSwappedBlocks(benchmark::State& state) {
    const QStringList a = fileLines(10000, state.range(0));
    const QStringList b = diffpairs::swappedBlocks(a, 20);
    const QString old = joined(a), now = joined(b);
    QString d;
    for (auto _ : state) benchmark::DoNotOptimize(d = Diff::unified(old, now, QStringLiteral("src/big.js")));
    countChanges(state, a, b, d);
}
BENCHMARK(BM_DiffSwappedBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Three blocks of up to 1,500 lines moved in a file of 9,000, where the seed
// (the argument) puts them.
void BM_DiffSeveralMovedBlocks(benchmark::State& state) {
    std::mt19937 rng(unsigned(state.range(0)));
    const QStringList a = fileLines(9000, state.range(1));
    const QStringList b = diffpairs::severalMoved(a, 3, 1500, rng);
    const QString old = joined(a), now = joined(b);
    QString d;
    for (auto _ : state) benchmark::DoNotOptimize(d = Diff::unified(old, now, QStringLiteral("src/big.js")));
    countChanges(state, a, b, d);
}
BENCHMARK(BM_DiffSeveralMovedBlocks)->ArgsProduct({{1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond);

// The reordered pairs whose cheap splits hid a long move: 3,760 lines each
// its own, three blocks of 620 put in each other's places and then 2,386
// lines moved to the end (0); code where 95 in a hundred lines recur, 3,000
// of 10,000 lines moved (1) or the halves of 8,000 swapped (2); a section of
// 1,500 lines of its own traded with one of 3,500 lines of two words, a tenth
// of those changed (3).
void BM_DiffReordered(benchmark::State& state) {
    std::mt19937 rng(4715);
    QStringList a, b;
    switch (state.range(0)) {
        case 0:
            a = diffpairs::distinct(3760);
            b = diffpairs::moved(diffpairs::blocksReordered(a, 620, rng), 0, 2386, 3760 - 2386);
            break;
        case 1:
            a = diffpairs::recurringCode(10000, 95, rng);
            b = diffpairs::moved(a, 1000, 3000, 6000);
            break;
        case 2:
            a = diffpairs::recurringCode(8000, 95, rng);
            b = diffpairs::halvesSwapped(a);
            break;
        default: std::tie(a, b) = diffpairs::sectionsTraded(1500, 3500, 10, rng);
    }
    const QString old = joined(a), now = joined(b);
    QString d;
    for (auto _ : state) benchmark::DoNotOptimize(d = Diff::unified(old, now, QStringLiteral("src/big.js")));
    countChanges(state, a, b, d);
}
BENCHMARK(BM_DiffReordered)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Milliseconds of processor time this thread has used.
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A pair of 300 to 6,000 lines of text, code, code of recurring lines, words
// of a small vocabulary or lines each their own, changed by one to four of:
// a block moved, lines edited, added and removed, a section cut in blocks
// and shuffled, a section reversed, two sections swapped, neighbouring
// blocks swapped all through a section.
std::pair<QStringList, QStringList> compoundPair(std::mt19937& rng) {
    const int n = 300 + int(rng() % 5701);
    QStringList a;
    switch (rng() % 5) {
        case 0: a = diffpairs::prose(n); break;
        case 1: a = diffpairs::code(n, int(rng() % 1000)); break;
        case 2: a = diffpairs::recurringCode(n, 90 + int(rng() % 10), rng); break;
        case 3: a = diffpairs::words(n, 2 + int(rng() % 6), rng); break;
        default: a = diffpairs::distinct(n);
    }
    QStringList b = a;
    for (int changes = 1 + int(rng() % 4); changes > 0 && b.size() >= 4; --changes) {
        const int length = int(b.size());
        // A stretch of one line up to `most` lines, and where it can start.
        const auto span = [&](int most) { return 1 + int(rng() % unsigned(std::clamp(most, 1, length - 1))); };
        const auto start = [&](int count) { return int(rng() % unsigned(length - count + 1)); };
        switch (rng() % 6) {
            case 0: {
                const int count = span(length * 3 / 5);
                const int from = start(count);
                b = diffpairs::moved(b, from, count, start(count));
                break;
            }
            case 1: {
                const int percent = 1 + int(rng() % 20);
                QStringList out;
                for (const QString& l : b) {
                    const int r = int(rng() % 100);
                    if (r >= 2 * percent / 3)
                        out << l;
                    else if (r >= percent / 3)
                        out << QStringLiteral("edited %1").arg(rng() % 30);
                    if (int(rng() % 100) < percent / 3) out << QStringLiteral("added %1").arg(rng() % 30);
                }
                b = out;
                break;
            }
            case 2: {
                const int count = span(length);
                const int from = start(count);
                const int parts = 2 + int(rng() % 8);
                QList<QStringList> blocks;
                for (int k = 0; k < parts; ++k)
                    blocks << b.mid(from + count * k / parts, count * (k + 1) / parts - count * k / parts);
                std::shuffle(blocks.begin(), blocks.end(), rng);
                QStringList middle;
                for (const QStringList& block : blocks) middle += block;
                b = b.mid(0, from) + middle + b.mid(from + count);
                break;
            }
            case 3: {
                const int count = span(length / 2);
                const int from = start(count);
                std::reverse(b.begin() + from, b.begin() + from + count);
                break;
            }
            case 4: {
                const int first = span(length / 3), second = span(length / 3);
                if (first + second >= length) break;
                const int s1 = int(rng() % unsigned(length - first - second + 1));
                const int s2 = s1 + first + int(rng() % unsigned(length - first - second - s1 + 1));
                b = b.mid(0, s1) + b.mid(s2, second) + b.mid(s1 + first, s2 - s1 - first) + b.mid(s1, first) +
                    b.mid(s2 + second);
                break;
            }
            default: {
                const int count = span(length);
                const int from = start(count);
                b = b.mid(0, from) + diffpairs::swappedBlocks(b.mid(from, count), 3 + int(rng() % 60)) +
                    b.mid(from + count);
            }
        }
    }
    return {a, b};
}

// 400 compound pairs, each measured against a shortest script: the worst
// excess, how many are over 5 and over 10 in a hundred, and the processor
// time of the slowest pair.
void BM_DiffCompoundSweep(benchmark::State& state) {
    for (auto _ : state) {
        std::mt19937 rng(unsigned(state.range(0)));
        double worst = 0, slowest = 0;
        int over5 = 0, over10 = 0;
        for (int k = 0; k < 400; ++k) {
            state.PauseTiming();
            const auto [a, b] = compoundPair(rng);
            const QString old = joined(a), now = joined(b);
            state.ResumeTiming();
            const double before = threadMilliseconds();
            const QString d = Diff::unified(old, now, QStringLiteral("f"));
            slowest = std::max(slowest, threadMilliseconds() - before);
            state.PauseTiming();
            const auto [added, removed] = Diff::stat(d);
            const double over = double(added + removed) / std::max(1, diffpairs::shortestEdit(a, b)) - 1;
            worst = std::max(worst, over);
            over5 += over > 0.05;
            over10 += over > 0.10;
            state.ResumeTiming();
        }
        state.counters["worst_over"] = worst;
        state.counters["over_5pct"] = over5;
        state.counters["over_10pct"] = over10;
        state.counters["slowest_ms"] = slowest;
    }
}
BENCHMARK(BM_DiffCompoundSweep)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::core);
}
