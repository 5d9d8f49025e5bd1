// From process start to the frames a user sees, on the offscreen platform:
// the program is started afresh for every iteration, and the clock stops when
// it reports its first exposed frame ("first frame") or the first frame that
// shows the signed-in window whole ("shell shown"). Beside it, in the same
// run, a bare window (one label) started the same way by this benchmark
// itself, as the yardstick. Each reports the peak memory at that frame
// (peak_MiB) and over the whole run, from start to exit, as the system
// counted it for the ended process (whole_MiB).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

#include "bench_main.h"
#include "child_process.h"

using namespace tavlen;

namespace {

QString g_self;

long long peakKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : status.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The yardstick: a window with one label, reporting its first exposed paint.
int bareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Tavlen"));
    label.resize(1180, 780);
    struct Watch : QObject {
        QLabel* label;
        bool done = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (done || e->type() != QEvent::Paint || o != label || !label->windowHandle() ||
                !label->windowHandle()->isExposed())
                return false;
            done = true;
            std::printf("first frame peak_kib=%lld\n", peakKib());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
            return false;
        }
    } watch;
    watch.label = &label;
    app.installEventFilter(&watch);
    label.show();
    return app.exec();
}

void run(benchmark::State& state, const QString& program, const QStringList& args, const QByteArray& marker) {
    QTemporaryDir home;
    QProcessEnvironment env = demoEnvironment(home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TAVLEN_FIRST_FRAME", "1");
    const QStringList environment = env.toStringList();
    double peak = 0, whole = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        Child app(program, args, environment);
        const bool shown = app.started() && app.readUntil(marker, 10000);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (!shown) {
            state.SkipWithError("the window never showed that frame");
            break;
        }
        const long long wholeKib = app.waitForEnd(10000);
        const qint64 at = app.out.indexOf(marker);
        const qint64 p = app.out.indexOf("peak_kib=", at);
        if (p >= 0)
            peak = std::max(peak, app.out.mid(p + 9).split('\n').value(0).split(' ').value(0).toDouble() / 1024.0);
        whole = std::max(whole, wholeKib / 1024.0);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["whole_MiB"] = whole;
}

void BareWindowFirstFrame(benchmark::State& state) {
    run(state, g_self, {"--bare-window"}, "first frame");
}
void DemoWindowFirstFrame(benchmark::State& state) {
    run(state, TAVLEN_APP_BINARY, {}, "first frame");
}
void DemoWindowShellShown(benchmark::State& state) {
    run(state, TAVLEN_APP_BINARY, {}, "shell shown");
}

#define STARTUP(name)                   \
    BENCHMARK(name)                     \
        ->UseManualTime()               \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(5)                 \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly(true)
STARTUP(BareWindowFirstFrame);
STARTUP(DemoWindowFirstFrame);
STARTUP(DemoWindowShellShown);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--bare-window") return bareWindow(argc, argv);
    g_self = QString::fromLocal8Bit(argv[0]);
    return runBenchmarks(argc, argv, BenchApp::core);
}
