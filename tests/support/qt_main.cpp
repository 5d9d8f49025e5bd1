// Every test program runs inside a QApplication on the offscreen platform, so
// views, fonts, timers and the network stack behave as they do in the program.
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "design/theme.h"
#include "service/memory_return.h"
#include "service/cookie_jar.h"
#include "service/paths.h"
#include "service/keychain.h"
#include "service/network_error.h"
#include "service/qt_language.h"
#include "service/transfer.h"
#include "support/shared_state.h"
#include "support/thread_names.h"
#include "support/threads_at_exit.h"

using namespace tavlen;

namespace {
QString g_testRoot;
}  // namespace

QString testRoot() {
    return g_testRoot;
}

namespace {
// The pointer outlives every test: nearly every view test moves it through
// real input, a window that opens under it is hovered at once, and Qt drops
// a move to where the pointer last was. So after every test (no window of
// its own left to take the moves) the pointer goes back where it started,
// by way of a point beside it so that the last move is a move; here rather
// than by a guard in each test.
class PointerBack : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        QCursor::setPos(start_ + QPoint(1, 1));
        QCursor::setPos(start_);
        QCoreApplication::processEvents();
    }

private:
    const QPoint start_ = QCursor::pos();
};
}  // namespace

int main(int argc, char** argv) {
    // As the program's main does: the memory tests count what it holds.
    giveLargeBlocksBack();
    // Before anything of Qt's that has a thread of its own is made.
    checkThreadsAtExit();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setOrganizationName("TavlenTests");
        QApplication::setApplicationName("TavlenTests");
        // Qt's own dialogs speak Russian in the tests as in the program.
        QtLanguage::install();
        // Keep every test's files and preferences out of the user's own folders.
        QTemporaryDir home;
        g_testRoot = home.path();
        Paths::setRootForTests(g_testRoot);
        // The shared cookie jar keeps its file where the data folder is when
        // it is first used: here, not in one test's folder that goes with it.
        CookieJar::shared();
        // Every test sees the program's look (its palette and scroll bars), as
        // the program's main applies it, not only those after one that did.
        Theme::instance().apply();
        // Tests never touch the user's secret store.
        Keychain::setStoreForTests(std::make_shared<MemorySecretStore>());
        // Whether the machine the tests run on has a network is none of
        // their business: a failed call is told as its own error, never as
        // "no internet". The system's network monitor is never asked (its
        // GLib backend leaves a thread running for the rest of the process).
        NetworkError::setOfflineForTests(false);
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(new PointerBack);
        result = RUN_ALL_TESTS();
        // What the last test left under way ends while the application is
        // whole: a call Qt's transfer thread waits on is answered here, a
        // request to a test service that is gone fails, and what was handed
        // to the loop to delete goes (a stream's transfer, its connection's
        // own manager and thread with it). One that never ends fails the
        // program at exit, its thread named.
        const QDeadlineTimer enough(20000);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } while (Transfer::live() > 0 && !enough.hasExpired());
    }
    // What is still running once the application is gone: a thread that
    // outlives it calls into an application taken apart (a test asks).
    if (qEnvironmentVariableIsSet("TAVLEN_THREADS_AT_EXIT")) {
        // Qt's wait for a thread returns once the thread has said it is
        // done, a moment before the system takes it off its list: a thread
        // on its way out is waited for, one that stays is still listed.
        QStringList names = threadNames();
        const auto leaving = [](const QStringList& list) {
            return std::any_of(list.begin(), list.end(),
                               [](const QString& n) { return n.startsWith(QLatin1String("QNetworkAccess")); });
        };
        for (int i = 0; i < 250 && leaving(names); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            names = threadNames();
        }
        std::printf("threads at exit: %s\n", qPrintable(names.join(QLatin1Char('|'))));
    }
    return result;
}
