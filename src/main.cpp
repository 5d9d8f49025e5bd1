#include <QApplication>

#include "app/probe_run.h"
#include "app/tavlen_app.h"
#include "design/fonts.h"
#include "design/theme.h"
#include "store.h"

int main(int argc, char** argv) {
    // The probe run proves from the command line that a signed-in client can
    // stream an answer; it needs no window.
    if (qEnvironmentVariable("TAVLEN_PROBE") == "1") return runProbeHeadless(argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Tavlen");
    QApplication::setApplicationName("Tavlen");
    QApplication::setQuitOnLastWindowClosed(true);
    // Fonts first: no view may be built before its faces exist.
    Fonts::registerAll();
    Motion::readFromDesktop();
    Theme::instance().apply();

    Store store;
    TavlenApp window(store);
    window.show();
    window.start();
    return app.exec();
}
