// The picture library's disk work at real sizes, with its page open: deleting
// 5,000 pictures at once, and opening a library whose index lists 200,000.
// Each reports the longest stretch between two turns of the main thread's
// event loop, measured by a 1 ms timer that must keep ticking: on the clock
// ("gap_ms") and in the main thread's own processor time ("busy_ms", which
// a loaded machine does not inflate); the budget is one frame, 16 ms. The
// time itself is that of the whole operation, the worker's part included.
#include "bench_main.h"
#include "library_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <ctime>
#include <algorithm>
#include <functional>

#include "design/anim.h"
#include "engine/library.h"
#include "library/library_page.h"
#include "service/paths.h"
#include "state/store.h"

using namespace tavlen;

namespace {

// The longest stretch between two turns of the event loop while it runs:
// as time on the clock ("gap"), which on a loaded machine also counts the
// waits for a processor, and as the main thread's own processor time
// ("busy"), the work that held the window up.
class GapMeter {
public:
    GapMeter() {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] { mark(); });
    }
    void start() {
        clock_.start();
        last_ = 0;
        lastCpu_ = cpuNow();
        tick_.start();
    }
    // Turns the event loop until `done`.
    void until(const std::function<bool()>& done) {
        while (!done()) QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // Turns it `ms` longer, so that what the window does with the result
    // (laying out, painting) is measured too, then ends the measure.
    void settle(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 1);
        mark();
        tick_.stop();
    }
    double gapMs() const { return double(gap_) / 1e6; }
    double busyMs() const { return double(busy_) / 1e6; }

private:
    static qint64 cpuNow() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    void mark() {
        const qint64 now = clock_.nsecsElapsed(), cpu = cpuNow();
        gap_ = std::max(gap_, now - last_);
        busy_ = std::max(busy_, cpu - lastCpu_);
        last_ = now;
        lastCpu_ = cpu;
    }
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = 0, lastCpu_ = 0, gap_ = 0, busy_ = 0;
};

// Every picture of a 5,000-picture library deleted at once, as the page's
// delete button does it, until the files are gone and the index is written.
void DeleteFiveThousand(benchmark::State& state) {
    QTemporaryDir root;
    Paths::setRootForTests(root.path());
    const QString folder = Paths::dataDir() + "/library/u1";
    GapMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        writeLibrary(folder, 5000, "png");
        Store store;
        store.library().use(QString("u1"));
        while (store.library().loading()) QApplication::processEvents();
        LibraryWindow w(store);
        const QList<Picture> all = store.library().items();
        state.ResumeTiming();
        meter.start();
        store.library().remove(all);
        meter.until([&] { return store.library().finishDiskWork(0); });
        state.PauseTiming();
        meter.settle(200);
        if (!store.library().items().isEmpty() || QFile::exists(folder + "/p0.png")) state.SkipWithError("not deleted");
        state.ResumeTiming();
    }
    state.counters["gap_ms"] = meter.gapMs();
    state.counters["busy_ms"] = meter.busyMs();
}
BENCHMARK(DeleteFiveThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

// A library whose index lists 200,000 pictures, from turning it on (as
// sign-in does) with its page open until the page shows them.
void OpenLargeIndex(benchmark::State& state) {
    QTemporaryDir root;
    Paths::setRootForTests(root.path());
    writeLibrary(Paths::dataDir() + "/library/u1", 200'000, "png");
    GapMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        Store store;
        LibraryWindow w(store);
        state.ResumeTiming();
        meter.start();
        store.library().use(QString("u1"));
        meter.until([&] { return !store.library().loading(); });
        state.PauseTiming();
        meter.settle(200);
        if (store.library().items().size() != 200'000) state.SkipWithError("not loaded");
        state.ResumeTiming();
    }
    state.counters["gap_ms"] = meter.gapMs();
    state.counters["busy_ms"] = meter.busyMs();
}
BENCHMARK(OpenLargeIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    AnimClock::setInstant(true);
    return runBenchmarks(argc, argv, BenchApp::views);
}
