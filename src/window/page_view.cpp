/*
 * Builds the widget for the page the store names and swaps it in for the last one. The store's
 * signal leads to build(), which makes the new page, retires the old one and may start a fade.
 * While a fade runs, `leaving_` holds a picture of the old page, painted beneath the new one; its
 * end clears both picture and effect.
 */
#include "window/page_view.h"

#include "design/test_model_button.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include "account/faq_page.h"
#include "account/history_page.h"
#include "account/merge_page.h"
#include "account/models_page.h"
#include "chat/chat_view.h"
#include "connect/connect_page.h"
#include "extensions/extensions_page.h"
#include "library/library_page.h"
#include "overview/overview_page.h"
#include "settings/settings_page.h"
#include "state/store.h"

namespace tavlen {

namespace {
constexpr double kPageChange = 0.3;

QWidget* pageFor(Page page, Store& store, Menus& menus, QWidget* parent) {
    switch (page) {
        case Page::code:
            return new ChatView(store, menus, parent);
        case Page::library:
            return new LibraryPage(store, menus, parent);
        case Page::extensions:
            return new ExtensionsPage(store, parent);
        case Page::overview:
            return new OverviewPage(store, parent);
        case Page::history:
            return new HistoryPage(store, menus, parent);
        case Page::connect:
            // The check step offers the same connection test as the models page.
            return new ConnectPage(store, parent, [s = &store](QWidget* p) -> QWidget* {
                // The store is captured as a pointer because these callbacks run after pageFor has
                // returned and its parameters are gone.
                return new TestModelButton([s] { return s->model(); }, [s] { return s->refreshBalance(); }, p);
            });
        case Page::models:
            return new ModelsPage(store, parent);
        case Page::merge:
            return new MergePage(store, parent);
        case Page::settings:
            return new SettingsPage(store, menus, parent);
        case Page::faq:
            return new FaqPage(store, parent);
    }
    return new ChatView(store, menus, parent);
}
}  // namespace

PageView::PageView(Store& store, Menus& menus, QWidget* parent) : QWidget(parent), store_(store), menus_(menus) {
    fade_.onStep([this] {
        if (page_)
            if (auto* e = qobject_cast<QGraphicsOpacityEffect*>(page_->graphicsEffect())) e->setOpacity(fade_.value());
        update();
    });
    fade_.onDone([this] {
        leaving_ = {};
        if (page_) page_->setGraphicsEffect(nullptr);
        update();
    });
    connect(&store_, &Store::pageChanged, this, &PageView::build);
    build();
}

void PageView::build() {
    const Page page = store_.page();
    // `page_` is null on the first call, so that one builds; later, a signal naming the page
    // already shown leaves its state alone.
    if (page_ && shown_ == page) return;
    shown_ = page;
    QWidget* next = pageFor(page, store_, menus_, this);
    // Every page but the chat fades in over the one it replaces.
    const bool fade = page_ && page != Page::code && isVisible();
    if (page_) {
        if (fade) leaving_ = page_->grab();
        page_->hide();
        // Deletion waits for the event loop, so a handler of the old page that led here can still
        // return into it.
        page_->deleteLater();
    }
    page_ = next;
    page_->setGeometry(rect());
    page_->show();
    if (fade) {
        auto* effect = new QGraphicsOpacityEffect(page_);
        effect->setOpacity(0);
        page_->setGraphicsEffect(effect);
        fade_.set(0);
        fade_.to(1, kPageChange, Curve::bezier(0.2, 0, 0, 1));
    } else {
        // A switch to the chat in mid-fade drops the picture at once; steps still to come find no
        // effect on the new page.
        leaving_ = {};
    }
    update();
}

void PageView::resizeEvent(QResizeEvent*) {
    if (page_) page_->setGeometry(rect());
}

void PageView::paintEvent(QPaintEvent*) {
    if (leaving_.isNull()) return;
    QPainter p(this);
    // The opacities add up to 1: at 0.25 the page shows at 0.25 and the picture at 0.75.
    p.setOpacity(1 - fade_.value());
    p.drawPixmap(0, 0, leaving_);
}

}  // namespace tavlen
