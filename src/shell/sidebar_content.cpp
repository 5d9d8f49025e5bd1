/*
 * Builds the sidebar's column, a header, a scrolling middle and an account foot, for either the
 * side panel or the menu sheet. All of it is made in rebuild, which drops the old widgets and
 * starts over; it runs at construction, when the big arrangement flips, and when the first chat
 * comes or the last one goes. A page change only repaints the rows, which ask the store for the
 * current page as they paint. Presses go straight to the store, whose state decides what is shown.
 */
#include "shell/sidebar_content.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "design/plain_scroll.h"
#include "shell/chrome.h"
#include "model/web_page.h"
#include "design/breakpoints.h"
#include "design/dot_matrix.h"
#include "design/t.h"
#include "shell/account_menu.h"
#include "shell/chats_list.h"
#include "design/icon_button.h"
#include "shell/nav_row.h"
#include "shell/new_chat_button.h"
#include "design/page_icon.h"
#include "design/shell_button.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The wordmark as a button that starts a new chat.
class Wordmark : public ShellButton {
public:
    Wordmark(Store& store, QWidget* parent) : ShellButton(1, 0, parent) {
        setAccessibleName("TAVLEN");
        setAction([&store] { store.newChat(); });
        auto* text = new DotText("TAVLEN", 13, T::fg, this);
        // Lets presses on the letters reach the button, which the text fills completely.
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(text);
    }
    // The child draws the letters, so the button itself paints nothing.
    void paintEvent(QPaintEvent*) override {}
};

QWidget* hairlineOver(QWidget* child, bool top) {
    // A 1-point line of T.line over one edge of the block.
    class Lined : public QWidget {
    public:
        bool top = false;
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            // The child covers the whole box and is painted after it, so the line shows only while
            // the child leaves its background unfilled. For the header, 56 high, the line is at y
            // 55.
            p.fillRect(QRectF(0, top ? 0 : height() - 1, width(), 1), T::line());
        }
    };
    auto* box = new Lined;
    box->top = top;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(child);
    return box;
}

}  // namespace

SidebarContent::SidebarContent(Store& store, Menus& menus, bool sheet, QWidget* parent)
    : QWidget(parent), store_(store), menus_(menus), sheet_(sheet) {
    rebuild();
    connect(&store_, &Store::pageChanged, this, [this] {
        for (NavRow* row : findChildren<NavRow*>()) row->update();
    });
    connect(&store_, &Store::chatsChanged, this, [this] {
        // The list and its header appear with the first chat and go with the last.
        if (chats_ == nullptr ? !store_.chats().isEmpty() : store_.chats().isEmpty()) rebuild();
    });
}

// A sheet is big at any width, so a change of breakpoint never rebuilds it.
bool SidebarContent::big() const {
    return sheet_ || Breakpoints::of(this).width < Breakpoints::medium;
}

bool SidebarContent::event(QEvent* e) {
    // Compared with the arrangement last built, so a width change that stays on the same side of
    // the breakpoint keeps the widgets.
    if (e->type() == Breakpoints::changeEvent() && big() != builtBig_) rebuild();
    return QWidget::event(e);
}

void SidebarContent::rebuild() {
    const int scrollPos = scroll_ ? scroll_->verticalScrollBar()->value() : 0;
    // A widget holds one layout at a time, so the old one must be gone before the new root is
    // installed. Widgets go by deleteLater because the call may come from a signal that one of
    // them set off; the items taken out belong to this loop and are deleted at once.
    if (layout()) {
        QLayoutItem* item;
        while ((item = layout()->takeAt(0))) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        delete layout();
    }
    // Stays null when there are no chats, which is what the chatsChanged handler tests.
    chats_ = nullptr;
    builtBig_ = big();
    const bool b = builtBig_;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header.
    auto* header = new QWidget;
    header->setFixedHeight(56);
    auto* hl = new QHBoxLayout(header);
    // The side panel starts its wordmark further in by Chrome::lights; the sheet needs only the
    // plain 20.
    hl->setContentsMargins(int(sheet_ ? 20 : Chrome::lights + 20), 0, 10, 0);
    hl->setSpacing(4);
    hl->addWidget(new Wordmark(store_, header));
    hl->addStretch(1);
    if (sheet_)
        hl->addWidget(new IconButton(
            Ph::x, 36, 18, PhWeight::regular, T::muted, "Закрыть", [this] { store_.setShowMenu(false); }, header));
    else
        hl->addWidget(new IconButton(
            Ph::sidebarSimple, 32, 16, PhWeight::regular, T::muted, "Скрыть меню",
            [this] { store_.setSidebarOpen(false); }, header));
    root->addWidget(hairlineOver(header, false));

    // The scrolling column.
    scroll_ = new PlainScroll(nullptr, Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* cl = new QVBoxLayout(column);
    cl->setContentsMargins(0, 0, 0, 8);
    cl->setSpacing(0);

    auto* top = new QVBoxLayout;
    top->setContentsMargins(12, 12, 12, 0);
    top->setSpacing(2);
    // Takes the arrangement as a fixed flag, as the chat list and the account button do, which is
    // why a flip needs a rebuild; the rows measure themselves.
    auto* newChat = new NewChatButton(store_, b);
    top->addWidget(newChat);
    top->addSpacing(4);
    // Title, icon, highlight and action all come from the one page value, copied into the
    // functions because they run long after this call.
    auto row = [this](Page page) {
        return new NavRow(
            Pages::title(page), pageIcon(page), PhWeight::duotone, [this, page] { return store_.page() == page; },
            false, [this, page] { store_.go(page); });
    };
    top->addWidget(row(Page::library));
    top->addWidget(row(Page::extensions));
    cl->addLayout(top);

    if (sheet_) {
        // The returned layout has no parent until the caller adds it to the column.
        auto section = [&](std::initializer_list<WebPage> pages) {
            auto* s = new QVBoxLayout;
            s->setContentsMargins(12, 0, 12, 0);
            s->setSpacing(2);
            for (WebPage w : pages) s->addWidget(row(WebPages::page(w)));
            return s;
        };
        cl->addWidget(new GroupLabel("Баланс"));
        cl->addLayout(section({WebPage::overview, WebPage::history}));
        cl->addWidget(new GroupLabel("API"));
        cl->addLayout(section({WebPage::connect, WebPage::models, WebPage::merge}));
        cl->addWidget(new GroupLabel("Аккаунт"));
        auto* account = section({WebPage::settings, WebPage::faq});
        // Help is not a page, so its row is never highlighted; it closes the menu sheet before it
        // asks for the help.
        account->addWidget(new NavRow(
            "Помощь", Ph::question, PhWeight::regular, [] { return false; }, false,
            [this] {
                store_.setShowMenu(false);
                store_.setShowHelp(true);
            }));
        cl->addLayout(account);
    }

    if (!store_.chats().isEmpty()) {
        auto* box = new QVBoxLayout;
        box->setContentsMargins(12, 12, 12, 0);
        chats_ = new ChatsList(store_, menus_, b);
        box->addWidget(chats_);
        cl->addLayout(box);
    }
    // Keeps the rows at the top when they are shorter than the visible area.
    cl->addStretch(1);
    scroll_->setWidget(column);
    // setWidget turns the fill on; the panel's own background must show through.
    column->setAutoFillBackground(false);
    // The stretch gives the spare height to the scrolling part, so the header and the foot keep
    // their own.
    root->addWidget(scroll_, 1);

    // The account button stays below the scrolling column.
    auto* foot = new QWidget;
    auto* fl = new QVBoxLayout(foot);
    fl->setContentsMargins(8, 8, 8, 8);
    fl->addWidget(new AccountMenu(store_, menus_, b));
    root->addWidget(hairlineOver(foot, true));
    scroll_->verticalScrollBar()->setValue(scrollPos);
}

// Left empty so that the background painted by the parent shows through.
void SidebarContent::paintEvent(QPaintEvent*) {}

}  // namespace tavlen
