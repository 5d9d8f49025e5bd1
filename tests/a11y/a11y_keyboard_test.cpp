// The keyboard alone through the chats list, the transcript, the top-up
// sheet and the side panel; what a screen reader reads of the painted lists;
// where the focus lands when what held it goes away.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "chat/new_chat_screen.h"
#include "design/code_box.h"
#include "import/drop_zone.h"
#include "import/session_list.h"
#include "service/translation.h"
#include "chat/transcript.h"
#include "design/btn.h"
#include "design/menu_button.h"
#include "design/menu_row.h"
#include "design/menus.h"
#include "design/shell_button.h"
#include "design/sheet_layer.h"
#include "shell/account_menu.h"
#include "shell/chats_list.h"
#include "shell/login_view.h"
#include "a11y_fixture.h"
#include "shell/shell_fixture.h"
#include "window/app_root.h"
#include "window/app_shell.h"

using namespace tavlen;

class A11yKeyboard : public A11yFixture {
protected:
    std::unique_ptr<AppRoot> window(const char* demo, int width) { return demoWindow(demo, width); }
    // The transcript of `window` once it shows the buttons of its rows.
    static Transcript* transcriptShown(QWidget* window) {
        Transcript* t = nullptr;
        settleUntil([&] {
            t = window->findChild<Transcript*>();
            return t && !t->visibleButtons().empty();
        });
        return t;
    }
};

// The chats list is one Tab stop read as a list of named chats; Down and
// Return open a chat.
TEST_F(A11yKeyboard, ChatsListOpensAChatFromTheKeyboard) {
    auto root = window("1", 1180);
    auto* list = root->findChild<ChatsList*>();
    ASSERT_TRUE(list);
    ASSERT_GE(store->chats().size(), 2);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
    EXPECT_EQ(a->role(), QAccessible::List);
    ASSERT_EQ(a->childCount(), 1 + store->chats().size());
    EXPECT_EQ(a->child(0)->text(QAccessible::Name), "Чаты");
    EXPECT_TRUE(a->child(0)->state().expanded);
    for (int i = 0; i < store->chats().size(); ++i) {
        EXPECT_EQ(a->child(i + 1)->role(), QAccessible::ListItem);
        EXPECT_FALSE(a->child(i + 1)->text(QAccessible::Name).isEmpty());
    }
    list->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Home);
    EXPECT_EQ(list->keyRow(), -1);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(list->keyRow(), 1);
    EXPECT_TRUE(a->child(2)->state().focused);
    key(Qt::Key_Return);
    EXPECT_EQ(store->selection(), store->chats()[1].id);
    EXPECT_TRUE(a->child(2)->state().selected);
    // The opened chat's composer took the caret; back in the list, Home
    // reaches the header, whose Space folds the list.
    list->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Home);
    key(Qt::Key_Space);
    EXPECT_FALSE(store->chatsOpen());
    EXPECT_EQ(a->childCount(), 1);
}

// A reader's item stands for its chat, not for a place: when a chat comes
// above it, is renamed or goes, the item it holds still reads its own chat.
TEST_F(A11yKeyboard, ChatsListItemsStandForTheirChats) {
    auto root = window("1", 1180);
    auto* list = root->findChild<ChatsList*>();
    ASSERT_TRUE(list);
    ASSERT_GE(store->chats().size(), 3);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
    const ChatMeta second = store->chats()[1];
    QAccessibleInterface* item = a->child(2);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(QAccessible::Name), second.title);

    ChatMeta fresh;
    fresh.id = QStringLiteral("fresh");
    fresh.title = QStringLiteral("Свежий чат");
    QList<ChatMeta> chats = store->chats();
    chats.prepend(fresh);
    store->setChats(chats);
    settle();
    EXPECT_EQ(item->text(QAccessible::Name), second.title);
    EXPECT_EQ(a->indexOfChild(item), 3);
    EXPECT_EQ(a->child(3), item);
    EXPECT_EQ(a->child(1)->text(QAccessible::Name), fresh.title);
    EXPECT_EQ(item->rect(), QRect(list->mapToGlobal(list->rowRect(2).toAlignedRect().topLeft()),
                                  list->rowRect(2).toAlignedRect().size()));

    svc.on("PATCH", "/api/chats/" + second.id.toUtf8(), Answer::json(200, "{}"));
    store->rename(second.id, QStringLiteral("Новое имя"));
    settle();
    EXPECT_EQ(a->child(3), item);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("Новое имя"));

    chats = store->chats();
    chats.removeAt(2);
    store->setChats(chats);
    settle();
    EXPECT_EQ(a->childCount(), 1 + chats.size());
    for (int i = 1; i < a->childCount(); ++i) EXPECT_NE(a->child(i)->text(QAccessible::Name), "Новое имя");
    // Pressing a chat's item opens that chat, wherever its row now is.
    QAccessibleInterface* first = a->child(1);
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(store->selection(), fresh.id);
}

// Every message is an item whose text is what the reader hears: the user's
// words as typed, the answer without its Markdown marks, code as written.
// Tab walks the rows' small buttons and Return presses the one in focus.
TEST_F(A11yKeyboard, TranscriptReadsMessagesAndPressesItsButtons) {
    auto root = window("1", 1180);
    Message q;
    q.id = "u1";
    q.role = Message::Role::user;
    q.text = "Как **это** работает?";
    Message answer;
    answer.id = "a1";
    answer.role = Message::Role::assistant;
    answer.text = "Так: **жирно** и `код`\n\n- пункт\n\n```\nint x = 1;\n```";
    store->setMessages({q, answer});
    Transcript* t = transcriptShown(root.get());
    ASSERT_TRUE(t);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(t->viewport());
    ASSERT_TRUE(list);
    ASSERT_GE(list->childCount(), 2);
    EXPECT_EQ(list->child(0)->role(), QAccessible::ListItem);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "Как **это** работает?");
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), "Так: жирно и код\n• пункт\nint x = 1;");

    const auto buttons = t->visibleButtons();
    ASSERT_FALSE(buttons.empty());
    t->setFocus(Qt::TabFocusReason);
    // Every button on screen, then out of the transcript.
    for (size_t i = 1; i < buttons.size(); ++i) {
        key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), t) << i;
    }
    key(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), t);

    // Back in by Backtab: the last button; find the answer's copy and press it.
    t->setFocus(Qt::BacktabFocusReason);
    QGuiApplication::clipboard()->setText("прежнее");
    int copy = -1;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i].row == "a1" && buttons[i].key == "copy") copy = int(i);
    ASSERT_GE(copy, 0);
    for (int i = int(buttons.size()) - 1; i > copy; --i) key(Qt::Key_Backtab);
    key(Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), answer.text);
}

// The top-up sheet keeps Tab inside while open; its buttons have their
// titles as names; closing gives the focus back to the control that opened it.
TEST_F(A11yKeyboard, SheetKeepsTheFocusAndGivesItBack) {
    auto root = window("1", 1180);
    auto* shell = qobject_cast<AppShell*>(root->content());
    ASSERT_TRUE(shell);
    ShellButton* opener = nullptr;
    for (ShellButton* b : root->findChildren<ShellButton*>())
        if (b->isVisible() && b->accessibleName() == "Пополнить") opener = b;
    ASSERT_TRUE(opener);
    opener->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(store->showTopUp());
    SheetLayer* layer = shell->topUpLayer();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(layer)->role(), QAccessible::Dialog);
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        key(Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(layer->isAncestorOf(f)) << i;
        if (auto* b = qobject_cast<Btn*>(f)) names << b->title();
    }
    EXPECT_FALSE(names.isEmpty());
    key(Qt::Key_Escape);
    EXPECT_FALSE(store->showTopUp());
    EXPECT_EQ(QApplication::focusWidget(), opener);
}

// Hiding the side panel by its toggle puts the focus on the toggle that
// shows it again, and back.
TEST_F(A11yKeyboard, SidePanelToggleKeepsTheFocus) {
    auto root = window("1", 1180);
    auto find = [&](const QString& name) -> ShellButton* {
        for (ShellButton* b : root->findChildren<ShellButton*>())
            if (b->isVisible() && b->accessibleName() == name) return b;
        return nullptr;
    };
    ShellButton* hide = find("Скрыть меню");
    ASSERT_TRUE(hide);
    hide->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_FALSE(store->sidebarOpen());
    ShellButton* show = find("Показать меню");
    ASSERT_TRUE(show);
    EXPECT_EQ(QApplication::focusWidget(), show);
    EXPECT_TRUE(show->focusRingShown());
    key(Qt::Key_Space);
    EXPECT_TRUE(store->sidebarOpen());
    QWidget* f = QApplication::focusWidget();
    EXPECT_EQ(f, find("Скрыть меню")) << (f ? f->accessibleName().toStdString() : "none");
}

// A failed key sign-in gives the key field the focus back.
TEST_F(A11yKeyboard, FailedSignInFocusesTheKeyField) {
    auto login = std::make_unique<LoginView>(*store);
    login->resize(900, 700);
    login->show();
    QApplication::setActiveWindow(login.get());
    settle();
    ShellButton* toggle = nullptr;
    for (ShellButton* b : login->findChildren<ShellButton*>())
        if (b->accessibleName() == "У меня есть ключ Tavlen") toggle = b;
    ASSERT_TRUE(toggle);
    toggle->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    auto* field = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(field));
    QTest::keyClicks(field, "tv_short");
    login->submitButton()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->error().has_value() && !store->signingIn(); }, 30000));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(login->errorBanner())->role(), QAccessible::AlertMessage);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(login->errorBanner())->text(QAccessible::Name), *store->error());
}

// The ring shows for keyboard focus only: a click never brings it up.
TEST_F(A11yKeyboard, FocusRingOnlyForTheKeyboard) {
    QWidget host;
    host.resize(300, 100);
    Btn b("Купить", BtnKind::primary, &host);
    Btn other("Другая", BtnKind::outline, &host);
    b.setGeometry(10, 10, 120, 36);
    other.setGeometry(150, 10, 120, 36);
    host.show();
    host.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    int runs = 0;
    b.setAction([&] { ++runs; });
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(60, 18));
    settle();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(b.focusRingShown());
    other.setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(other.focusRingShown());
    key(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), &b);
    EXPECT_TRUE(b.focusRingShown());
    for (int k : {Qt::Key_Space, Qt::Key_Return}) key(k);
    EXPECT_EQ(runs, 3);
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &other);
    EXPECT_FALSE(b.focusRingShown());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&b);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), "Купить");
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(runs, 4);
    b.setDisabled(true);
    EXPECT_TRUE(a->state().disabled);
}

// Pictures of the keyboard's marks: the ring on a chip, the highlighted row
// of an open menu, the ring on a chat row, in both themes.
TEST_F(A11yKeyboard, RendersTheFocusMarks) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        store = std::make_unique<Store>();
        auto root = window("1", 1180);
        ShellButton* chip = nullptr;
        for (ShellButton* b : root->findChildren<ShellButton*>())
            if (b->isVisible() && b->accessibleName().startsWith("Режим: ")) chip = b;
        ASSERT_TRUE(chip);
        chip->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_TRUE(root->grab().save(shotPath(QString("a11y-focus-chip-%1").arg(theme))));
        key(Qt::Key_Space);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        EXPECT_TRUE(root->grab().save(shotPath(QString("a11y-focus-menu-%1").arg(theme))));
        key(Qt::Key_Escape);
        auto* list = root->findChild<ChatsList*>();
        list->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Down);
        EXPECT_TRUE(root->grab().save(shotPath(QString("a11y-focus-chats-%1").arg(theme))));
        // The transcript's first button, reached by Tab.
        auto* transcript = root->findChild<Transcript*>();
        ASSERT_TRUE(transcript);
        list->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 40 && QApplication::focusWidget() != transcript; ++i) key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), transcript);
        EXPECT_TRUE(transcript->focusRingShown());
        EXPECT_TRUE(root->grab().save(shotPath(QString("a11y-focus-transcript-%1").arg(theme))));
    }
}

// Signing out from the account menu with the keyboard leaves the focus on
// the sign-in screen's first control, not nowhere.
TEST_F(A11yKeyboard, SignOutLandsOnTheSignInScreen) {
    auto root = window("1", 1180);
    MenuButton* account = nullptr;
    for (MenuButton* b : root->findChildren<MenuButton*>())
        if (b->isVisible() && qobject_cast<AccountMenu*>(b->parentWidget())) account = b;
    ASSERT_TRUE(account);
    account->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    key(Qt::Key_End);
    ASSERT_TRUE(qobject_cast<MenuRow*>(QApplication::focusWidget()));
    EXPECT_EQ(static_cast<MenuRow*>(QApplication::focusWidget())->title(), "Выйти");
    key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<LoginView*>(root->content()) != nullptr; }, 30000));
    settle();
    QWidget* f = QApplication::focusWidget();
    ASSERT_TRUE(f);
    EXPECT_TRUE(root->content()->isAncestorOf(f));
}

// On the new-chat screen Tab goes down the page as it is drawn: the starter
// chips, the composer and its toolbar, the starter cards, the import link.
TEST_F(A11yKeyboard, TabFollowsTheNewChatScreenTopToBottom) {
    auto root = window("1", 1180);
    store->newChat();
    NewChatScreen* screen = nullptr;
    settleUntil([&] {
        for (NewChatScreen* s : root->findChildren<NewChatScreen*>())
            if (s->isVisible()) screen = s;
        return screen != nullptr;
    });
    ASSERT_TRUE(screen);
    QWidget* start = nullptr;
    for (QWidget* w : screen->findChildren<QWidget*>())
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) &&
            (!start || w->mapTo(root.get(), QPoint()).y() < start->mapTo(root.get(), QPoint()).y()))
            start = w;
    ASSERT_TRUE(start);
    start->setFocus(Qt::TabFocusReason);
    QPoint last = start->mapTo(root.get(), start->rect().center());
    int steps = 0;
    for (; steps < 40; ++steps) {
        key(Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        if (!screen->isAncestorOf(f)) break;
        const QPoint at = f->mapTo(root.get(), f->rect().center());
        // Down the page, or along the same row.
        EXPECT_TRUE(at.y() > last.y() + 12 || (std::abs(at.y() - last.y()) <= 12 && at.x() > last.x()))
            << f->metaObject()->className() << " at " << at.x() << "," << at.y() << " after " << last.x() << ","
            << last.y();
        last = at;
    }
    EXPECT_GT(steps, 5);
}

// The Menu key on a chat row offers rename and delete; both work with keys
// alone, and what they send names the chat in focus.
TEST_F(A11yKeyboard, ChatsListRenamesAndDeletesThroughTheMenuKey) {
    auto root = window("1", 1180);
    auto* list = root->findChild<ChatsList*>();
    ASSERT_TRUE(list);
    ASSERT_GE(store->chats().size(), 2);
    const QString second = store->chats()[1].id;
    const int before = int(store->chats().size());
    svc.on("DELETE", "/api/chats/" + second.toUtf8(), Answer::json(200, QByteArray("{}")));
    // The service keeps the new title; a refused rename would put the old one back.
    svc.on("PATCH", "/api/chats/" + second.toUtf8(), Answer::json(200, QByteArray("{}")));

    // Opens the menu on the second chat and picks its `n`th entry.
    auto choose = [&](int n) {
        // The dialog before gave the window back its activation.
        QApplication::setActiveWindow(root.get());
        list->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Home);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        ASSERT_EQ(list->keyRow(), 1);
        key(Qt::Key_Menu);
        ASSERT_TRUE(list->menuOpen()) << "no menu";
        for (int i = 0; i < n; ++i) key(Qt::Key_Down);
        key(Qt::Key_Return);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    };

    choose(1);
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(field) << "the rename field has no focus";
    EXPECT_EQ(field->text(), store->chats()[1].title);
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "Plan B");
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return store->chats()[1].title == "Plan B";
    }));
    EXPECT_EQ(store->chats()[1].id, second);

    choose(2);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return int(store->chats().size()) == before - 1;
    }));
    for (const ChatMeta& c : store->chats()) EXPECT_NE(c.id, second);
    EXPECT_EQ(svc.requestsTo("DELETE", "/api/chats/" + second.toUtf8()).size(), 1);
}

// The failed answer's card: Tab reaches its retry and Return asks again.
TEST_F(A11yKeyboard, FailureCardRetriesFromTheKeyboard) {
    svc.on("GET", "/api/memory", Answer::json(200, QByteArray("{}")));
    svc.queue("POST", "/api/messages",
              {Answer::json(400, QByteArray(R"({"error":"bad_request"})")),
               Answer::stream({"data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":"
                               "\"text_delta\",\"text\":\"Готово\"}}\n\n",
                               "data: {\"type\":\"message_stop\"}\n\n"})});
    Menus menus;
    AppShell shell(*store, menus);
    shell.resize(1180, 780);
    shell.show();
    QApplication::setActiveWindow(&shell);
    settle();
    store->setDraft("Привет");
    store->send();
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !store->running() && !store->messages().isEmpty() && store->messages().last().failed;
    }));
    Transcript* t = transcriptShown(&shell);
    ASSERT_TRUE(t);
    const QString failedId = store->messages().last().id;
    int retry = -1;
    settleUntil([&] {
        const auto buttons = t->visibleButtons();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].row == failedId && buttons[i].key == "card-retry") retry = int(i);
        return retry >= 0;
    });
    ASSERT_GE(retry, 0);
    t->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < retry; ++i) key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), t);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        settle();
        return !store->running() && store->messages().last().text == "Готово";
    }));
    EXPECT_FALSE(store->messages().last().failed);
    EXPECT_EQ(svc.requestsTo("POST", "/api/messages").size(), 2);
}

// The import sheet's drop zone is a named button that Space opens; its list
// of sessions is read as check boxes that Space ticks; a code box's copy
// button is reached with Tab and copies with Return.
TEST_F(A11yKeyboard, ImportSheetAndCodeBoxFromTheKeyboard) {
    QWidget root;
    root.resize(500, 600);
    auto* zone = new DropZone(&root);
    zone->setGeometry(0, 0, 500, 160);
    int picks = 0;
    QObject::connect(zone, &QAbstractButton::clicked, [&] { ++picks; });
    auto* list = new SessionList(&root);
    const QDateTime when(QDate(2026, 3, 4), QTime(10, 0));
    list->setSessions({{QUrl::fromLocalFile("/tmp/a.jsonl"), "Codex", "", when, 2048},
                       {QUrl::fromLocalFile("/tmp/b.jsonl"), "Codex", "/home/u/shop", when, 4096}});
    list->setGeometry(0, 170, 500, 120);
    QString copied;
    auto* box = new CodeBox(
        "npm i", std::nullopt, [&](const QString& t) { copied = t; }, &root);
    box->setGeometry(0, 300, 500, 80);
    root.show();
    QApplication::setActiveWindow(&root);
    settle();

    QAccessibleInterface* z = QAccessible::queryAccessibleInterface(zone);
    EXPECT_EQ(z->role(), QAccessible::Button);
    EXPECT_FALSE(z->text(QAccessible::Name).isEmpty());
    zone->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_EQ(picks, 1);
    zone->setBusy(true);
    key(Qt::Key_Return);
    EXPECT_EQ(picks, 1) << "a running import opens no picker";

    QAccessibleInterface* l = QAccessible::queryAccessibleInterface(list);
    EXPECT_EQ(l->role(), QAccessible::List);
    ASSERT_EQ(l->childCount(), 2);
    EXPECT_EQ(l->child(1)->role(), QAccessible::CheckBox);
    EXPECT_EQ(l->child(1)->text(QAccessible::Name), "Codex · shop");
    EXPECT_FALSE(l->child(1)->text(QAccessible::Description).isEmpty());
    list->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Down);
    EXPECT_TRUE(l->child(1)->state().focused);
    EXPECT_FALSE(l->child(1)->state().checked);
    key(Qt::Key_Space);
    EXPECT_TRUE(l->child(1)->state().checked);
    EXPECT_TRUE(list->picked().contains(QUrl::fromLocalFile("/tmp/b.jsonl")));

    QAccessibleInterface* c = QAccessible::queryAccessibleInterface(box->copyButton());
    EXPECT_EQ(c->role(), QAccessible::Button);
    EXPECT_EQ(c->text(QAccessible::Name), L("copy"));
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), box->copyButton());
    key(Qt::Key_Return);
    EXPECT_EQ(copied, "npm i");
}

// Focus that moves by itself after a click, because the control that held it
// went away (a menu row picked, a page that changed), shows no ring; the next
// key brings it up.
TEST_F(A11yKeyboard, FocusMovedAfterAClickShowsNoRing) {
    QWidget host;
    host.resize(300, 100);
    Btn gone("Закрыть", BtnKind::outline, &host);
    Btn next("Дальше", BtnKind::outline, &host);
    gone.setGeometry(10, 10, 120, 36);
    next.setGeometry(150, 10, 120, 36);
    host.show();
    host.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    gone.setAction([&] { gone.hide(); });
    gone.setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(&gone, Qt::LeftButton, {}, QPoint(60, 18));
    settle();
    ASSERT_EQ(QApplication::focusWidget(), &next);
    EXPECT_FALSE(next.focusRingShown());
    gone.show();
    key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), &gone);
    EXPECT_TRUE(gone.focusRingShown());
}
