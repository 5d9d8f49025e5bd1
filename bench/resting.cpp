// A window left alone: the demo program is started on one screen, given a
// few seconds to settle (its entrance motions end), then left for ten
// seconds. Each reports the processor time the program took over them per
// second of wall time (cpu_per_s: 1 is one core kept busy) and, for every
// drawing that moves by itself, the frames it made per second
// (fps_<drawing>), so a change that stops the motion shows as well as one
// that costs more. The platform is offscreen unless QT_QPA_PLATFORM names
// another (run it under a display server to count the frames' way to the
// screen too).
//
// A busy sign for a second: the real window, signed in against the service
// double, waits on a reply the double holds back: the help panel's dots
// (its question sent; beside it the panel open and asked nothing, what the
// dots are measured against), the chat's «Пишет…» (a message sent) and the
// overview's spinner (its report asked for). BusySignSecond drives the
// animation clock by hand through one second, waking it when it would wake
// on its own (wakes_per_s), and reports the processor time that second took
// (cpu_per_s), the frames the drawings made (frames_per_s), the pixels
// every widget painted for them (painted_px_per_s) and the times the window
// was repainted (repaints_per_s); BusySignLeft lets the clock run for ten seconds of
// wall time and reports the process's processor time per second, which the
// timer's wake-ups are part of. Each with the reduce-motion wish off (0)
// and on (1).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QPaintEvent>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <unistd.h>

#include "bench_main.h"
#include "chat/composer_field.h"
#include "chat/message_row.h"
#include "chat/transcript.h"
#include "child_process.h"
#include "design/anim.h"
#include "design/spinner.h"
#include "design/theme.h"
#include "help/help_card.h"
#include "help/help_chat.h"
#include "help/help_composer.h"
#include "help/help_conversation.h"
#include "help/help_panel.h"
#include "service/api.h"
#include "service/paths.h"
#include "state/store.h"
#include "support/service_double.h"
#include "window/tavlen_app.h"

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
// The help panel open over the new-chat screen: its faces, and the dot
// field and the face moving under its scrim.
void HelpOverNewChatLeftAlone(benchmark::State& state) {
    leftAlone(state, {"TAVLEN_TAB=help", "TAVLEN_EMPTY=1"});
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
LEFT_ALONE(HelpOverNewChatLeftAlone);
LEFT_ALONE(HelpChatLeftAlone);
LEFT_ALONE(ChatPageLeftAlone);

// ---- Busy signs ----------------------------------------------------------------

// This process's processor time, every thread (the raster engine's helpers
// too), in seconds.
double ownCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

bool turnUntil(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

void turnFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

ComposerField* shownField(QWidget* window) {
    for (ComposerField* f : window->findChildren<ComposerField*>())
        if (f->isVisible()) return f;
    return nullptr;
}

void typeAndSend(ComposerField* field, const QString& text) {
    QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(field, Qt::Key_Return);
}

// The pixels painted, every widget of the window counted (a repaint of a
// sign also paints what lies under it and over it), and how many times the
// window was repainted: each costs a turn of the event loop and a trip to
// the display server, whatever its size.
struct PaintedPixels : QObject {
    double pixels = 0;
    int repaints = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType())
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) pixels += double(r.width()) * r.height();
        if (e->type() == QEvent::UpdateRequest && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow())
            ++repaints;
        return false;
    }
};

// `panel` is the yardstick of the dots: the help panel open, asked nothing.
enum class Sign { dots, panel, shimmer, spinner };

// The service: an account, models, an empty memory and chat list; the reply
// the sign waits for is held back and never sent.
struct WaitingService {
    ServiceDouble svc;
    WaitingService() {
        svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5000,"scope":"u1"})")));
        svc.on("GET", "/api/models",
               Answer::json(200, QByteArray(R"({"data":[{"id":"claude-sonnet-5-5"},{"id":"gpt-5.5"}]})")));
        svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":""})")));
        svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
        svc.holdAnswers([](const RecordedRequest& r) {
            return r.pathOnly() == "/api/support/chat" || r.pathOnly() == "/api/messages" ||
                   r.pathOnly() == "/api/usage";
        });
    }
};

// Brings the window to the sign, waiting; false when it never shows.
bool showSign(Sign sign, Store& store, TavlenApp& window) {
    switch (sign) {
        case Sign::dots: {
            store.setShowHelp(true);
            HelpPanel* panel = nullptr;
            if (!turnUntil([&] { return (panel = window.findChild<HelpPanel*>()) && panel->isVisible(); }))
                return false;
            ComposerField* field = panel->findChild<HelpCard*>()->composer()->field();
            typeAndSend(field, QStringLiteral("Как подключить ключ?"));
            return turnUntil([&] {
                auto* open = window.findChild<HelpPanel*>();
                return open && open->findChild<HelpCard*>()->conversation()->chat().busy();
            });
        }
        case Sign::panel: {
            store.setShowHelp(true);
            return turnUntil([&] {
                auto* open = window.findChild<HelpPanel*>();
                return open && open->isVisible();
            });
        }
        case Sign::shimmer: {
            ComposerField* field = shownField(&window);
            if (!field) return false;
            typeAndSend(field, QStringLiteral("Как это устроено?"));
            return turnUntil([&] {
                for (Transcript* t : window.findChildren<Transcript*>())
                    for (const Message& m : store.messages())
                        if (t->isVisible() && t->row(m.id) && t->row(m.id)->content() == MessageRow::Content::typing)
                            return true;
                return false;
            });
        }
        case Sign::spinner:
            store.setPage(Page::overview);
            return turnUntil([&] {
                for (Spinner* s : window.findChildren<Spinner*>())
                    if (s->isVisible()) return true;
                return false;
            });
    }
    return false;
}

// What the window costs while `sign` waits, the reduce-motion wish as the
// row says; `simulated`: one second of the clock driven by hand, else ten
// of the wall's.
void busySign(benchmark::State& state, Sign sign, bool simulated) {
    const bool reduced = state.range(0) != 0;
    QTemporaryDir home;
    Paths::setRootForTests(home.path());
    WaitingService service;
    API::resetSharedForTests(service.svc.origin());
    qputenv("TAVLEN_SIZE", "1180x780");
    Theme::instance().apply();
    Motion::set(reduced);
    for (auto _ : state) {
        Store store;
        TavlenApp window(store);
        window.start();
        window.show();
        if (!turnUntil([&] { return store.phase() == Store::Phase::signedIn && shownField(&window); })) {
            state.SkipWithError("the window never signed in");
            break;
        }
        // The sign shows as the request goes; the wait is for the double to
        // hold its reply.
        const int held = sign == Sign::panel ? 0 : 1;
        if (!showSign(sign, store, window) || !turnUntil([&] { return service.svc.answersKept() == held; })) {
            state.SkipWithError("the sign never showed");
            break;
        }
        // The entrance motions end (the panel's, the row's rise).
        turnFor(1500);
        PaintedPixels painted;
        qApp->installEventFilter(&painted);
        FrameTicker::countFrames(true);
        FrameTicker::takeFrameCounts();
        double seconds = 0, cpu = 0;
        int wakes = 0;
        if (simulated) {
            AnimClock::setManualTime(AnimClock::now());
            const double from = AnimClock::now();
            const double cpu0 = ownCpuSeconds();
            // The clock wakes when it would on its own: at the display's
            // rate while a drawing takes every frame, else when the first
            // one has a frame due.
            while (AnimClock::now() < from + 1) {
                const double next = std::min(AnimClock::nextWake(), from + 1);
                AnimClock::advance(std::max(0.0, next - AnimClock::now()));
                QCoreApplication::processEvents();
                ++wakes;
            }
            cpu = ownCpuSeconds() - cpu0;
            AnimClock::setManualTime(std::nullopt);
            seconds = 1;
            state.SetIterationTime(cpu);
        } else {
            QElapsedTimer wall;
            wall.start();
            const double cpu0 = ownCpuSeconds();
            turnFor(10000);
            cpu = ownCpuSeconds() - cpu0;
            seconds = wall.nsecsElapsed() / 1e9;
            state.SetIterationTime(seconds);
        }
        qApp->removeEventFilter(&painted);
        int frames = 0;
        for (int n : FrameTicker::takeFrameCounts()) frames += n;
        FrameTicker::countFrames(false);
        state.counters["cpu_per_s"] = cpu / seconds;
        state.counters["frames_per_s"] = frames / seconds;
        state.counters["painted_px_per_s"] = painted.pixels / seconds;
        state.counters["repaints_per_s"] = painted.repaints / seconds;
        if (simulated) state.counters["wakes_per_s"] = wakes / seconds;
    }
    Motion::set(false);
}

void BusySignSecond(benchmark::State& state, Sign sign) {
    busySign(state, sign, true);
}
void BusySignLeft(benchmark::State& state, Sign sign) {
    busySign(state, sign, false);
}

#define BUSY_SIGN(kind, sign) \
    BENCHMARK_CAPTURE(kind, sign, Sign::sign)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
BUSY_SIGN(BusySignSecond, dots);
BUSY_SIGN(BusySignSecond, panel);
BUSY_SIGN(BusySignSecond, shimmer);
BUSY_SIGN(BusySignSecond, spinner);
BUSY_SIGN(BusySignLeft, dots);
BUSY_SIGN(BusySignLeft, panel);
BUSY_SIGN(BusySignLeft, shimmer);
BUSY_SIGN(BusySignLeft, spinner);

}  // namespace

int main(int argc, char** argv) {
    // The window's rows need the widgets; the program's are started apart.
    return runBenchmarks(argc, argv, BenchApp::views);
}
