#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "service/paths.h"
#include "service/translation.h"
#include "state/store.h"
#include "support/shared_state.h"
#include "support/service_double.h"

using namespace tavlen;

namespace {

// Runs the event loop for `ms` milliseconds.
void waitNoticeMs(int ms) {
    waitUntil([] { return false; }, ms);
}

class StoreNotices : public ::testing::Test {
protected:
    QTemporaryDir root;
    PathsRootGuard rootSet{root.path()};
    Store store;
};

// Waits until the toast is gone; returns the time it took in ms, or -1.
qint64 waitForToastGone(Store& store, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (store.toast() && t.elapsed() < limitMs) waitNoticeMs(20);
    return store.toast() ? -1 : t.elapsed();
}

}  // namespace

TEST_F(StoreNotices, ANewerNoticeReplacesTheOldAndRestartsTheTime) {
    store.notify("first", std::nullopt, true);
    const QUuid firstId = store.toast()->id;
    waitNoticeMs(1000);
    store.notify("first", QString("detail"), false);
    ASSERT_TRUE(store.toast());
    EXPECT_NE(store.toast()->id, firstId);  // same text, new notice
    EXPECT_EQ(store.toast()->detail, QString("detail"));
    EXPECT_FALSE(store.toast()->ok);
    // The first timer (due about 2.2 s from now) must not clear the second
    // notice: it stays its own 3.2 s. Timers only ever fire late, so a busy
    // machine can hide the fault but never invent it.
    const qint64 rest = waitForToastGone(store, 30000);
    ASSERT_GE(rest, 0);
    EXPECT_GE(rest, 2900);
}

TEST_F(StoreNotices, CopyPutsTheTextOnTheClipboardAndConfirms) {
    for (const QString& text : {QString("hello"), QString()}) {
        store.copy(text);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
        ASSERT_TRUE(store.toast());
        EXPECT_EQ(store.toast()->text, L("Copied"));
        EXPECT_TRUE(store.toast()->ok);
    }
}

TEST_F(StoreNotices, GoClosesTheMenuSheetAndSetsTheSection) {
    store.setShowMenu(true);
    store.setSubPage("keys");
    store.go(Page::settings);
    EXPECT_EQ(store.page(), Page::settings);
    EXPECT_EQ(store.subPage(), "");
    EXPECT_FALSE(store.showMenu());
    store.setShowMenu(true);
    store.go(Page::settings, "security");
    EXPECT_EQ(store.subPage(), "security");
    EXPECT_FALSE(store.showMenu());
}

TEST_F(StoreNotices, ConfirmReplacesTheShownDialog) {
    int ran = 0;
    store.confirm("first?", std::nullopt, "Yes", false, [&] { ran = 1; });
    const QUuid firstId = store.ask()->id;
    store.confirm("second?", QString("why"), "Delete", true, [&] { ran = 2; });
    ASSERT_TRUE(store.ask());
    EXPECT_NE(store.ask()->id, firstId);
    EXPECT_EQ(store.ask()->title, "second?");
    EXPECT_EQ(store.ask()->message, QString("why"));
    EXPECT_TRUE(store.ask()->destructive);
    store.ask()->action();
    EXPECT_EQ(ran, 2);
}
