#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "engine/demo_data.h"
#include "service/paths.h"
#include "design/anim.h"
#include "design/breakpoints.h"
#include "design/fonts.h"
#include "design/theme.h"
#include "overview/overview_page.h"
#include "service/api.h"
#include "service/demo_api.h"
#include "state/store.h"
#include "support/service_double.h"
#include "support/shared_state.h"
#include "support/shots.h"

using namespace tavlen;

// The overview page in a window of its own, against the service double:
// the account and the usage report answered as the demo answers them.
class OverviewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"TAVLEN_DEMO", "TAVLEN_TAB", "TAVLEN_THEME"}) qunsetenv(v);
        Paths::setRootForTests(root.path());
        API::resetSharedForTests(svc.origin());
        static bool fonts = (Fonts::registerAll(), true);
        (void)fonts;
        AnimClock::setInstant(true);
        store = std::make_unique<Store>();
        svc.on("GET", "/api/account", Answer::json(200, DemoData::accountJson()));
        svc.on("GET", "/api/usage", [](const RecordedRequest& r) { return usageAnswer(r.path); });
    }
    void TearDown() override {
        window.reset();
        store.reset();
        qunsetenv("TAVLEN_THEME");
        Theme::instance().apply();
    }

    static Answer usageAnswer(const QByteArray& path) {
        const QJsonValue v = DemoAPI::answer(QString::fromUtf8(path), "GET");
        return Answer::json(200, QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }

    // Opens the page in a window `width` wide and waits for its first load.
    tavlen::OverviewPage& open(int width = 1180, int height = 900, bool waitLoaded = true) {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        auto* col = new QVBoxLayout(window.get());
        col->setContentsMargins(0, 0, 0, 0);
        Breakpoints::set(window.get(), width);
        page = new tavlen::OverviewPage(*store, window.get());
        col->addWidget(page);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (waitLoaded) EXPECT_TRUE(waitUntil([&] { return page->state() != tavlen::OverviewPage::State::loading; }));
        settle();
        return *page;
    }
    void resize(int width) {
        Breakpoints::set(window.get(), width);
        window->resize(width, window->height());
        settle();
    }
    static void setTheme(const char* name) {
        qputenv("TAVLEN_THEME", name);
        Theme::instance().apply();
    }
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A point of `w` in the window's coordinates.
    QPoint inWindow(const QWidget* w, QPointF local) const { return w->mapTo(window.get(), local.toPoint()); }
    // A click as the user makes it: press and release sent through the
    // window to whatever widget is under the point, the event loop turned
    // (deferred deletes included) between them.
    void click(const QWidget* w, QPointF local = QPointF(-1, -1)) {
        if (local.x() < 0) local = QRectF(w->rect()).center();
        const QPoint at = inWindow(w, local);
        QWindow* handle = window->windowHandle();
        QTest::mouseMove(handle, at);
        settle();
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        settle();
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        settle();
    }
    void hover(const QWidget* w, QPointF local) {
        QTest::mouseMove(window->windowHandle(), inWindow(w, local));
        settle();
    }
    void hoverAway() {
        QTest::mouseMove(window->windowHandle(), QPoint(2, 2));
        settle();
    }

    QTemporaryDir root;
    StoreFixtureGuards guards;
    ServiceDouble svc;
    std::unique_ptr<Store> store;
    std::unique_ptr<QWidget> window;
    tavlen::OverviewPage* page = nullptr;
};
