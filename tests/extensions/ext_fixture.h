#pragma once
// A signed-in window on the Extensions page against the service double that
// plays the extension endpoints; clicks and keys go through the window to the
// widget under the point, the event loop turning between press and release.
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "design/menu_button.h"
#include "design/menu_card.h"
#include "design/menu_layer.h"
#include "design/menu_row.h"
#include "extensions/ext_store.h"
#include "extensions/extensions_page.h"
#include "extensions/sheet_frame.h"
#include "shell/account_menu.h"
#include "shell/shell_fixture.h"
#include "support/extensions_double.h"
#include "support/real_input.h"
#include "window/app_root.h"

using namespace tavlen;

class ExtFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ext = std::make_unique<ExtensionsDouble>(svc);
        svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    }
    void TearDown() override {
        root.reset();
        ext.reset();
        ShellFixture::TearDown();
    }

    // The window at `width`, on the page's tab `sub`, once the first load is done.
    ExtensionsPage* open(int width = 1180, const QString& sub = {}, int height = 780) {
        store->setPhase(Store::Phase::signedIn);
        root = std::make_unique<AppRoot>(*store);
        root->resize(width, height);
        root->show();
        QApplication::setActiveWindow(root.get());
        store->go(Page::extensions, sub);
        settle();
        ExtensionsPage* page = root->findChild<ExtensionsPage*>();
        if (page) waitUntil([&] { return page->ext().loaded(); });
        pump();
        return page;
    }

    static void pump() {
        for (int i = 0; i < 6; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A real click on `w` (scrolled into view first, as a user would).
    void click(QWidget* w, QPoint at = QPoint(-1, -1)) {
        ASSERT_TRUE(w);
        for (QWidget* a = w->parentWidget(); a; a = a->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(a)) area->ensureWidgetVisible(w, 0, 0);
        pump();
        ASSERT_TRUE(w->isVisible());
        RealInput::click(w, at);
        pump();
    }

    // Types into a line edit that got the focus by a click.
    void type(QWidget* field, const QString& text, bool clickFirst = true) {
        if (clickFirst) click(field);
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
        pump();
    }

    // The row `title` of the account menu, opened by a click on its button;
    // none when it never shows.
    MenuRow* accountMenuRow(const QString& title) {
        AccountMenu* menu = nullptr;
        for (AccountMenu* m : root->findChildren<AccountMenu*>())
            if (m->isVisible()) menu = m;
        if (!menu) return nullptr;
        RealInput::click(menu->button());
        MenuRow* row = nullptr;
        waitUntil([&] {
            pump();
            auto* layer = root->findChild<MenuLayer*>();
            if (layer && layer->card())
                for (auto* r : layer->card()->findChildren<MenuRow*>())
                    if (r->title() == title && r->isVisible()) row = r;
            return row != nullptr;
        });
        return row;
    }

    template <class S>
    S* sheet() {
        pump();
        for (S* s : root->findChildren<S*>())
            if (s->isVisible() && s->isEnabled()) return s;
        return nullptr;
    }

    // Waits until a notice with this text and look was shown (it may have gone
    // since); the next wait looks only at notices after it.
    bool toastIs(const QString& text, bool ok) {
        return toasts.waitFor([&](const Toast& t) { return t.text == text && t.ok == ok; }).has_value();
    }

    // From now on the double keeps back its replies to the writes of record
    // `id` until `takeReply` sends them.
    void holdWrites(const QString& id) {
        const QByteArray path = ExtRecord::path(id).toUtf8();
        svc.holdAnswers([path](const RecordedRequest& r) { return r.method != "GET" && r.pathOnly() == path; });
    }
    // Sends one reply to a write of `id` that the double kept back, the
    // oldest or the newest, and turns the loop until `ext` has taken it: it
    // told of a change, sent the write it held back behind it, or has no
    // write of the record left.
    bool takeReply(ExtStore& ext, const QString& id, bool newest = false) {
        if (svc.answersKept() == 0) return false;
        QSignalSpy told(&ext, &ExtStore::changed);
        const qsizetype sent = svc.requestsTo("PUT", ExtRecord::path(id).toUtf8()).size();
        svc.releaseAnswer(newest ? -1 : 0);
        return waitUntil([&] {
            return told.count() > 0 || svc.requestsTo("PUT", ExtRecord::path(id).toUtf8()).size() > sent ||
                   !ext.writing(id);
        });
    }

    void shoot(const QString& name) { root->grab().save(shotPath(name)); }

    static QJsonObject record(const QString& id, const QString& kind, bool enabled, bool connected = false,
                              int tools = 0, QJsonObject data = {}) {
        QJsonArray list;
        for (int i = 0; i < tools; ++i)
            list.append(QJsonObject{{"name", QString("tool_%1").arg(i)}, {"description", "Does a thing"}});
        return QJsonObject{{"id", id},      {"kind", kind}, {"enabled", enabled}, {"connected", connected},
                           {"tools", list}, {"data", data}};
    }

    std::unique_ptr<ExtensionsDouble> ext;
    std::unique_ptr<AppRoot> root;
};
