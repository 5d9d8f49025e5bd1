// The picture library's disk work at real sizes, with its page open: deleting
// 5,000 pictures at once, and opening a library whose index lists 200,000.
// Each reports the longest stretch the main thread was busy ("gap_ms",
// measured by a 1 ms timer that must keep ticking); the budget is one frame,
// 16 ms. The time itself is that of the whole operation, the worker's part
// included.
#include "bench_main.h"
#include "library_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "design/anim.h"
#include "engine/library.h"
#include "library/library_page.h"
#include "service/paths.h"
#include "store.h"

using namespace tavlen;

namespace {

// The longest time between two turns of the event loop while it runs.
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
        longest_ = 0;
        tick_.start();
    }
    // Turns the event loop until `done`, then the longest gap in ms.
    double until(const std::function<bool()>& done) {
        while (!done()) QApplication::processEvents(QEventLoop::AllEvents, 1);
        mark();
        tick_.stop();
        return double(longest_) / 1e6;
    }

private:
    void mark() {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0;
};

// Every picture of a 5,000-picture library deleted at once, as the page's
// delete button does it, until the files are gone and the index is written.
void DeleteFiveThousand(benchmark::State& state) {
    QTemporaryDir root;
    Paths::setRootForTests(root.path());
    const QString folder = Paths::dataDir() + "/library/u1";
    double gap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writeLibrary(folder, 5000, "png");
        Store store;
        store.library().use(QString("u1"));
        while (store.library().loading()) QApplication::processEvents();
        LibraryWindow w(store);
        const QList<Picture> all = store.library().items();
        GapMeter meter;
        state.ResumeTiming();
        meter.start();
        store.library().remove(all);
        gap = std::max(gap, meter.until([&] { return store.library().finishDiskWork(0); }));
        state.PauseTiming();
        if (!store.library().items().isEmpty() || QFile::exists(folder + "/p0.png")) state.SkipWithError("not deleted");
        state.ResumeTiming();
    }
    state.counters["gap_ms"] = gap;
}
BENCHMARK(DeleteFiveThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

// A library whose index lists 200,000 pictures, from turning it on (as
// sign-in does) with its page open until the page shows them.
void OpenLargeIndex(benchmark::State& state) {
    QTemporaryDir root;
    Paths::setRootForTests(root.path());
    writeLibrary(Paths::dataDir() + "/library/u1", 200'000, "png");
    double gap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Store store;
        LibraryWindow w(store);
        GapMeter meter;
        state.ResumeTiming();
        meter.start();
        store.library().use(QString("u1"));
        gap = std::max(gap, meter.until([&] { return !store.library().loading(); }));
        state.PauseTiming();
        if (store.library().items().size() != 200'000) state.SkipWithError("not loaded");
        state.ResumeTiming();
    }
    state.counters["gap_ms"] = gap;
}
BENCHMARK(OpenLargeIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    AnimClock::setInstant(true);
    return runBenchmarks(argc, argv, BenchApp::views);
}
