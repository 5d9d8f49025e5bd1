#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "service/paths.h"
#include "design/anim.h"
#include "design/fonts.h"
#include "design/spinner.h"
#include "design/theme.h"
#include "library/picture_grid.h"
#include "library/thumb_cache.h"
#include "shell/account_change_sheet.h"
#include "service/api.h"
#include "state/store.h"
#include "support/service_double.h"
#include "support/shared_state.h"
#include "support/shots.h"
#include "support/toasts_seen.h"
#include "window/app_root.h"
#include "window/app_shell.h"

using namespace tavlen;

// A store in a fresh preferences folder with its own service double; every
// animation lands at once so a render shows the settled screen.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"TAVLEN_DEMO", "TAVLEN_PROBE", "TAVLEN_TAB", "TAVLEN_PICTURE", "TAVLEN_THEME"})
            qunsetenv(v);
        Paths::setRootForTests(root.path());
        API::resetSharedForTests(svc.origin());
        static bool fonts = (Fonts::registerAll(), true);
        (void)fonts;
        AnimClock::setInstant(true);
        store = std::make_unique<Store>();
        toasts.watch(*store);
    }
    void TearDown() override {
        store.reset();
        qunsetenv("TAVLEN_DEMO");
        qunsetenv("TAVLEN_THEME");
        Theme::instance().apply();
    }

    void startDemo(const char* mode = "1") {
        qputenv("TAVLEN_DEMO", mode);
        QCoro::waitFor(store->start());
    }
    // The demo's window at `width` by `height`, settled; its shell.
    AppShell* openDemo(AppRoot& root, int width, int height) {
        startDemo();
        root.show();
        root.resize(width, height);
        settle();
        return qobject_cast<AppShell*>(root.content());
    }
    static void setTheme(const char* name) {
        qputenv("TAVLEN_THEME", name);
        Theme::instance().apply();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Turns the event loop until `done` holds, for as long as a loaded machine
    // may need; a test waits on what it expects, never on a fixed time.
    static bool settleUntil(const std::function<bool()>& done, int ms = 30000) {
        const bool ok = waitUntil(
            [&] {
                settle();
                return done();
            },
            ms);
        settle();
        return ok;
    }

    // What the window loads arrives before it is used and looked at: the
    // library's pictures too, whose files and thumbnails come a moment later.
    // The sign of a change of account turns until the service answers: it
    // is what the window shows meanwhile, not a load.
    void loaded(QWidget& window) {
        settleUntil(
            [&] {
                for (QWidget* w : window.findChildren<QWidget*>())
                    if (dynamic_cast<Spinner*>(w) && w->isVisibleTo(&window) &&
                        !qobject_cast<AccountChangeSheet*>(w->parentWidget()))
                        return false;
                for (PictureGrid* grid : window.findChildren<PictureGrid*>())
                    if (grid->isVisibleTo(&window) && (store->library().demoFilesDue() || grid->thumbs().busy()))
                        return false;
                return true;
            },
            10000);
    }

    QTemporaryDir root;
    StoreFixtureGuards guards;
    ServiceDouble svc;
    std::unique_ptr<Store> store;
    // Every notice the store showed: a test checks these, not the one still up.
    ToastsSeen toasts;
};
