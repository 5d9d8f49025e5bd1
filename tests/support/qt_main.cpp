// Every test program runs inside a QApplication on the offscreen platform, so
// views, fonts, timers and the network stack behave as they do in the program.
#include <QApplication>
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "service/paths.h"
#include "service/keychain.h"
#include "service/qt_language.h"
#include "support/shared_state.h"
#include "support/thread_names.h"

using namespace tavlen;

namespace {
QString g_testRoot;
}  // namespace

QString testRoot() {
    return g_testRoot;
}

int main(int argc, char** argv) {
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
        // Tests never touch the user's secret store.
        Keychain::setStoreForTests(std::make_shared<MemorySecretStore>());
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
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
