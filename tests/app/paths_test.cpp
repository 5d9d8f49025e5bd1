#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "service/paths.h"
#include "support/shared_state.h"

using namespace tavlen;

// Preferences must come back with the type they were written with: a Boolean
// that came back as the text "false" would read as true.
TEST(Prefs, ValuesKeepTheirTypeAcrossAReload) {
    QTemporaryDir root;
    const PathsRootGuard restored{root.path()};
    Paths::prefs().setValue("sidebarOpen", false);
    Paths::prefs().setValue("sidebarWidth", 260.5);
    Paths::prefs().setValue("model.abc", "m1");
    Paths::prefs().sync();
    Paths::setRootForTests(root.path());  // drops the cached object: a fresh read from disk
    const QVariant open = Paths::prefs().value("sidebarOpen");
    EXPECT_EQ(open.typeId(), QMetaType::Bool);
    EXPECT_FALSE(open.toBool());
    EXPECT_DOUBLE_EQ(Paths::prefs().value("sidebarWidth").toDouble(), 260.5);
    EXPECT_EQ(Paths::prefs().value("model.abc").toString(), "m1");
}

// Settings and data each sit in one folder named after the program, not in
// an organisation folder holding an application folder of the same name.
TEST(Paths, DataAndPreferencesSitInOneFolderEach) {
    QTemporaryDir home;
    const EnvGuard restored{"XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    const PathsRootGuard rootBack;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    Paths::setRootForTests(QString());
    const QString name = QCoreApplication::applicationName();
    EXPECT_EQ(Paths::dataDir(), home.filePath("data/" + name));
    EXPECT_EQ(Paths::prefs().fileName(), home.filePath("config/" + name + "/preferences.json"));
    EXPECT_FALSE(QDir(home.filePath("data/" + name + "/" + name)).exists());
}
