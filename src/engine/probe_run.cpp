/*
 * Turns a store's start-up into an exit status: the borrowed exit handler or the finished start-up
 * sets it, whichever comes first, and ends the wait.
 */
#include "engine/probe_run.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "state/store.h"

namespace tavlen {

int runProbe(Store& store) {
    QEventLoop loop;
    int status = -1;
    auto previous = store.exitHandler;
    store.exitHandler = [&](int s) {
        status = s;
        loop.quit();
    };
    [](Store& s, int& status, QEventLoop& loop) -> QCoro::Task<void> {
        co_await s.start();
        if (status < 0) {
            status = 0;
            loop.quit();
        }
    }(store, status, loop);
    // A start-up that ended without suspending has already called quit, which a loop not yet
    // running ignores, so entering it now would hang.
    if (status < 0) loop.exec();
    store.exitHandler = previous;
    return status;
}

int runProbeHeadless(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Tavlen");
    QCoreApplication::setApplicationName("Tavlen");
    Store store;
    return runProbe(store);
}

}  // namespace tavlen
