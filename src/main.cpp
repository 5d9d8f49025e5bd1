#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

#include "engine/probe_run.h"
#include "window/tavlen_app.h"
#include "design/fonts.h"
#include "design/theme.h"
#include "service/auth_flow.h"
#include "service/scheme_handoff.h"
#include "store.h"

using namespace tavlen;

namespace {
// Start-up timing: with TAVLEN_FIRST_FRAME=1 the program says "first frame"
// on its output as soon as its window paints for the first time, then quits.
class FirstFrame : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            std::fputs("first frame\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
        }
        return false;
    }
    bool done_ = false;
};
}  // namespace

int main(int argc, char** argv) {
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
    FirstFrame firstFrame;
    const bool timeFirstFrame = qEnvironmentVariable("TAVLEN_FIRST_FRAME") == "1";
    if (timeFirstFrame) app.installEventFilter(&firstFrame);
    window.show();
    window.start();
    // The link handler is registered after the window is up, on a worker
    // thread, and only when its entry is missing or runs another program.
    if (qEnvironmentVariable("TAVLEN_DEMO") != "1" && !timeFirstFrame) {
        QTimer::singleShot(0, &window, [] { SchemeHandoff::registerHandlerLater(TavlenApp::iconPng()); });
    }
    return app.exec();
}
