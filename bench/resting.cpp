// A window left alone: the demo program is started on one screen, given a
// few seconds to settle (its entrance motions end), then left for ten
// seconds. Each reports the processor time the program took over them per
// second of wall time (cpu_per_s: 1 is one core kept busy) and, for every
// drawing that moves by itself, the frames it made per second
// (fps_<drawing>), so a change that stops the motion shows as well as one
// that costs more. The platform is offscreen unless QT_QPA_PLATFORM names
// another (run it under a display server to count the frames' way to the
// screen too).
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <unistd.h>

#include "bench_main.h"
#include "child_process.h"

using namespace tavlen;

namespace {

constexpr int kSettleMs = 3000;
constexpr int kLeftMs = 10000;

// User and system time of a process, in seconds.
double cpuSeconds(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // The command name may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

void leftAlone(benchmark::State& state, const QStringList& settings) {
    QTemporaryDir home;
    QProcessEnvironment env = demoEnvironment(home);
    if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TAVLEN_FRAME_COUNT", "1");
    env.insert("TAVLEN_SIZE", "1180x780");
    for (const QString& s : settings) env.insert(s.section('=', 0, 0), s.section('=', 1));
    const QStringList environment = env.toStringList();
    double cpu = 0;
    QHash<QByteArray, double> fps;
    for (auto _ : state) {
        Child app(TAVLEN_APP_BINARY, {}, environment);
        QElapsedTimer clock;
        clock.start();
        // The first count comes a second after the window is up.
        if (!app.started() || !app.readUntil("frames", 20000)) {
            state.SkipWithError("the window never started");
            break;
        }
        while (clock.elapsed() < kSettleMs) app.readSome(int(kSettleMs - clock.elapsed()));
        const qsizetype from = app.out.size();
        const double cpu0 = cpuSeconds(app.pid());
        QElapsedTimer left;
        left.start();
        while (left.elapsed() < kLeftMs) app.readSome(int(std::max<qint64>(1, kLeftMs - left.elapsed())));
        const double wall = left.nsecsElapsed() / 1e9;
        cpu = (cpuSeconds(app.pid()) - cpu0) / wall;
        state.SetIterationTime(wall);
        fps.clear();
        for (const QByteArray& line : app.out.mid(from).split('\n')) {
            if (!line.startsWith("frames")) continue;
            for (const QByteArray& pair : line.split(' ').mid(1)) {
                const qsizetype eq = pair.indexOf('=');
                if (eq > 0) fps["fps_" + pair.left(eq)] += pair.mid(eq + 1).toDouble() / wall;
            }
        }
    }
    state.counters["cpu_per_s"] = cpu;
    for (auto it = fps.begin(); it != fps.end(); ++it) state.counters[it.key().toStdString()] = it.value();
}

// The new-chat screen: the dot field and the face.
void NewChatLeftAlone(benchmark::State& state) {
    leftAlone(state, {"TAVLEN_EMPTY=1"});
}
// The help panel open over the chat: its faces.
void HelpPanelLeftAlone(benchmark::State& state) {
    leftAlone(state, {"TAVLEN_TAB=help"});
}
// The help panel over a finished conversation: the header's face.
void HelpChatLeftAlone(benchmark::State& state) {
    leftAlone(state, {"TAVLEN_TAB=help", "TAVLEN_SUB=chat"});
}
// A still page, the yardstick: a finished conversation.
void ChatPageLeftAlone(benchmark::State& state) {
    leftAlone(state, {});
}

#define LEFT_ALONE(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1)
LEFT_ALONE(NewChatLeftAlone);
LEFT_ALONE(HelpPanelLeftAlone);
LEFT_ALONE(HelpChatLeftAlone);
LEFT_ALONE(ChatPageLeftAlone);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::core);
}
