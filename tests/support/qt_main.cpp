// Every test program runs inside a QApplication on the offscreen platform, so
// views, fonts, timers and the network stack behave as they do in the program.
#include <QApplication>
#include <gtest/gtest.h>

#include "service/paths.h"
#include "service/keychain.h"
#include "service/qt_language.h"

using namespace tavlen;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName("TavlenTests");
    QApplication::setApplicationName("TavlenTests");
    // Qt's own dialogs speak Russian in the tests as in the program.
    QtLanguage::install();
    // Keep every test's files and preferences out of the user's own folders.
    QTemporaryDir home;
    Paths::setRootForTests(home.path());
    // Tests never touch the user's secret store.
    Keychain::setStoreForTests(std::make_shared<MemorySecretStore>());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
