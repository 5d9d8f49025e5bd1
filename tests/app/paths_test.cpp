#include <gtest/gtest.h>

#include "service/paths.h"

using namespace tavlen;

// Preferences must come back with the type they were written with: a Boolean
// that came back as the text "false" would read as true.
TEST(Prefs, ValuesKeepTheirTypeAcrossAReload) {
    QTemporaryDir root;
    Paths::setRootForTests(root.path());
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
