// From process start to the first painted frame of the demo window, on the
// offscreen platform: the program is started afresh for every iteration and
// the clock stops when it reports its first paint.
#include "bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

using namespace tavlen;

namespace {

void FirstFrameOfDemoWindow(benchmark::State& state) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TAVLEN_DEMO", "1");
    env.insert("TAVLEN_FIRST_FRAME", "1");
    // A fresh home: no stored preferences, chats or sockets of a real run.
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_RUNTIME_DIR", home.path());
    for (auto _ : state) {
        QProcess app;
        app.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        app.start(TAVLEN_APP_BINARY, {});
        bool painted = false;
        while (!painted && app.waitForReadyRead(10000)) painted = app.readAllStandardOutput().contains("first frame");
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!painted) {
            state.SkipWithError("the window never painted");
            break;
        }
        app.waitForFinished(10000);
    }
}
BENCHMARK(FirstFrameOfDemoWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::core);
}
