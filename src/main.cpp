#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "engine/probe_run.h"
#include "window/app_root.h"
#include "window/app_shell.h"
#include "window/tavlen_app.h"
#include "design/anim.h"
#include "design/fonts.h"
#include "design/theme.h"
#include "service/memory_return.h"
#include "service/auth_flow.h"
#include "service/qt_language.h"
#include "service/scheme_handoff.h"
#include "state/store.h"

using namespace tavlen;

namespace {
// Start-up timing: with TAVLEN_FIRST_FRAME=1 the program says "first frame"
// when its window, exposed on the screen, paints for the first time, and
// "shell shown" when a frame shows the signed-in window whole, with no
// cross-fade left; then it quits. A paint of a hidden window (a grab) is no
// frame anybody sees, so it does not count.
class FirstFrame : public QObject {
public:
    FirstFrame(TavlenApp& window, Store& store) : window_(window), store_(store) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint || done_) return false;
        auto* w = qobject_cast<QWidget*>(o);
        const QWindow* handle = window_.windowHandle();
        if (!w || w->window() != &window_ || !handle || !handle->isExposed()) return false;
        if (!first_) {
            first_ = true;
            say("first frame");
        }
        AppRoot* root = window_.root();
        if (store_.phase() == Store::Phase::signedIn && root && root->settled() &&
            qobject_cast<AppShell*>(root->content())) {
            done_ = true;
            say("shell shown");
            QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
        }
        return false;
    }

private:
    // The line, with the process's peak memory so far for the benchmark.
    static void say(const char* line) {
        std::fprintf(stdout, "%s peak_kib=%lld portal_waiting=%d\n", line, peakKib(), portalReadsWaiting());
        std::fflush(stdout);
    }
    static long long peakKib() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& l : status.readAll().split('\n'))
            if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }
    TavlenApp& window_;
    Store& store_;
    bool first_ = false;
    bool done_ = false;
};
// Motion timing: with TAVLEN_FRAME_COUNT=1 the program says, once a second,
// how many frames each continuous drawing produced in that second, so a
// benchmark of a window left alone sees whether it still moves.
void sayFrameCounts(QObject* owner) {
    FrameTicker::countFrames(true);
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [] {
        const QHash<QString, int> counts = FrameTicker::takeFrameCounts();
        QByteArray line("frames");
        for (auto it = counts.begin(); it != counts.end(); ++it)
            line += ' ' + it.key().toLatin1() + '=' + QByteArray::number(it.value());
        std::fprintf(stdout, "%s\n", line.constData());
        std::fflush(stdout);
    });
    timer->start(1000);
}
}  // namespace

int main(int argc, char** argv) {
    giveLargeBlocksBack();
    // The probe run proves from the command line that a signed-in client can
    // stream an answer; it needs no window. Demo mode never reaches the probe.
    if (TavlenApp::probeRunsHeadless()) return runProbeHeadless(argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Tavlen");
    QApplication::setApplicationName("Tavlen");
    QApplication::setQuitOnLastWindowClosed(true);
    // One instance: a browser callback goes to the running window, a second
    // plain start brings that window to the front; either way this one ends.
    if (SchemeHandoff::handOver(app.arguments())) return 0;
    QtLanguage::install();
    // Fonts first: no view may be built before its faces exist.
    Fonts::registerAll();
    Motion::readFromDesktop();
    Theme::instance().apply();

    Store store;
    SchemeHandoff handoff;
    handoff.listen();
    QObject::connect(&handoff, &SchemeHandoff::received, &store.auth(), &AuthFlow::deliver);
    TavlenApp window(store);
    QObject::connect(&handoff, &SchemeHandoff::activationRequested, &window, &TavlenApp::bringToFront);
    FirstFrame firstFrame(window, store);
    const bool timeFirstFrame = qEnvironmentVariable("TAVLEN_FIRST_FRAME") == "1";
    if (timeFirstFrame) app.installEventFilter(&firstFrame);
    if (qEnvironmentVariable("TAVLEN_FRAME_COUNT") == "1") sayFrameCounts(&window);
    // The start-up runs before the window shows, so that a demo start-up
    // (which waits for nothing) is in the very first frame.
    window.start();
    window.show();
    // The link handler is registered after the window is up, on a worker
    // thread, and only when its entry is missing or runs another program.
    if (qEnvironmentVariable("TAVLEN_DEMO") != "1" && !timeFirstFrame) {
        QTimer::singleShot(0, &window, [] { SchemeHandoff::registerHandlerLater(TavlenApp::iconPng()); });
    }
    return app.exec();
}
