// The chats list's menu and rename dialog are the window's own: the menu is
// drawn by the menu layer with "Удалить" in the destructive colour, and the
// rename dialog is a sheet with the design system's field and buttons. Both
// answer by the chat's id: rebuilding the side panel while either is open,
// or signing out, must neither crash the program nor rename anything on the
// list's behalf.
#include <QLineEdit>
#include <QTest>

#include "design/btn.h"
#include "design/menu_row.h"
#include "design/menus.h"
#include "design/sheet_layer.h"
#include "design/t.h"
#include "design/t_field.h"
#include "design/theme.h"
#include "shell/chats_list.h"
#include "shell/rename_chat_sheet.h"
#include "shell_fixture.h"
#include "support/real_input.h"
#include "window/app_shell.h"

using namespace tavlen;

namespace {

class ChatsMenuTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        svc.on("PATCH", "/api/chats/c1", Answer::json(200, "{}"));
        ChatMeta a;
        a.id = "c1";
        a.title = "Первый";
        ChatMeta b;
        b.id = "c2";
        b.title = "Второй";
        store->setChats({a, b});
        store->setChatsOpen(true);
        shell = std::make_unique<AppShell>(*store, menus);
        shell->resize(1000, 700);
        shell->show();
        QApplication::setActiveWindow(shell.get());
        settle();
    }
    void TearDown() override {
        shell.reset();
        ShellFixture::TearDown();
    }

    ChatsList* list() const {
        for (ChatsList* l : shell->findChildren<ChatsList*>())
            if (l->isVisible()) return l;
        return nullptr;
    }
    // Right-clicks the first row; the window's menu opens at the pointer.
    void openMenu() {
        ChatsList* l = list();
        ASSERT_TRUE(l);
        // As a user would, first scroll the row into view: in the narrow
        // sheet the chats start below its tall navigation rows.
        RealInput::scrollTo(l, l->rowRect(0).toAlignedRect());
        RealInput::click(l, l->rowRect(0).center().toPoint(), Qt::RightButton);
        ASSERT_TRUE(menus.current());
    }
    MenuRow* row(const QString& title) const {
        for (MenuRow* r : shell->findChildren<MenuRow*>())
            if (r->isVisible() && r->title() == title) return r;
        return nullptr;
    }
    void pick(const QString& title) {
        MenuRow* r = row(title);
        ASSERT_TRUE(r) << title.toStdString();
        RealInput::click(r);
    }
    RenameChatSheet* sheet() const {
        for (RenameChatSheet* s : shell->findChildren<RenameChatSheet*>())
            if (s->isVisible() && s->isEnabled()) return s;
        return nullptr;
    }
    int patches() const { return svc.requestsTo("PATCH", "/api/chats/c1").size(); }

    Menus menus;
    std::unique_ptr<AppShell> shell;
};

// How many pixels of `image` are within a small distance of `c`.
int pixelsNear(const QImage& image, const QColor& c) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 30) ++n;
        }
    return n;
}

}  // namespace

TEST_F(ChatsMenuTest, TheMenuIsTheWindowsOwnAndDeleteIsDrawnDestructive) {
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        setTheme(theme);
        openMenu();
        MenuRow* rename = row("Переименовать");
        MenuRow* remove = row("Удалить");
        ASSERT_TRUE(rename && remove);
        EXPECT_LT(rename->y(), remove->y());
        const QColor danger = T::danger();
        EXPECT_GT(pixelsNear(remove->grab().toImage(), danger), 20);
        EXPECT_EQ(pixelsNear(rename->grab().toImage(), danger), 0);
        shell->grab().save(shotPath(QString("chats-menu-%1-1000").arg(theme)));
        RealInput::key(shell.get(), Qt::Key_Escape);
        EXPECT_FALSE(menus.current());
    }
}

TEST_F(ChatsMenuTest, RenameSheetOutlivesTheSidePanelAndAnswersForItsChat) {
    openMenu();
    pick("Переименовать");
    EXPECT_FALSE(menus.current());
    QPointer<RenameChatSheet> s = sheet();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->field()->text(), "Первый");
    // The field has the focus with the old title selected: typing replaces it.
    EXPECT_EQ(QApplication::focusWidget(), s->field()->editor());
    // The window narrows and the side panel goes while the sheet is open.
    shell->resize(700, 700);
    settle();
    ASSERT_TRUE(s && s->isVisible());
    QTest::keyClicks(s->field()->editor(), "New name");
    RealInput::click(s->saveButton());
    settle();
    EXPECT_FALSE(sheet());
    EXPECT_EQ(store->chats()[0].title, "New name");
    ASSERT_TRUE(waitUntil([&] { return patches() == 1; }));
    EXPECT_EQ(svc.requestsTo("PATCH", "/api/chats/c1")[0].json()["title"].toString(), "New name");
}

// A rename begun with the pointer and ended with Return leaves the focus on
// the list it came from, not on whatever control comes first in the window.
TEST_F(ChatsMenuTest, ARenameFromThePointerGivesTheFocusToTheList) {
    openMenu();
    pick("Переименовать");
    QPointer<RenameChatSheet> s = sheet();
    ASSERT_TRUE(s);
    QTest::keyClicks(s->field()->editor(), "Other");
    RealInput::key(s->field()->editor(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(sheet());
    QWidget* f = QApplication::focusWidget();
    EXPECT_TRUE(qobject_cast<ChatsList*>(f)) << (f ? f->metaObject()->className() : "nothing");
}

// The rename from the keyboard alone: the Menu key on the focused row, Down
// and Return in the menu, typing and Return in the field; the focus comes
// back to the list.
TEST_F(ChatsMenuTest, RenamesWithKeysAloneAndGivesTheFocusBack) {
    ChatsList* l = list();
    ASSERT_TRUE(l);
    l->setFocus(Qt::TabFocusReason);
    RealInput::key(shell.get(), Qt::Key_Home);
    RealInput::key(shell.get(), Qt::Key_Down);
    RealInput::key(shell.get(), Qt::Key_Down);
    ASSERT_EQ(l->keyRow(), 1);
    RealInput::key(shell.get(), Qt::Key_Menu);
    ASSERT_TRUE(l->menuOpen());
    RealInput::key(shell.get(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), row("Переименовать"));
    RealInput::key(shell.get(), Qt::Key_Return);
    settle();
    RenameChatSheet* s = sheet();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->chatId(), "c2");
    EXPECT_EQ(QApplication::focusWidget(), s->field()->editor());
    svc.on("PATCH", "/api/chats/c2", Answer::json(200, "{}"));
    QTest::keyClicks(s->field()->editor(), "  Plan B  ");
    RealInput::key(shell.get(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(sheet());
    EXPECT_EQ(store->chats()[1].title, "Plan B");
    EXPECT_EQ(QApplication::focusWidget(), l);
    ASSERT_TRUE(waitUntil([&] { return svc.requestsTo("PATCH", "/api/chats/c2").size() == 1; }));

    // Escape in the field cancels; the focus is back on the list again.
    RealInput::key(shell.get(), Qt::Key_Menu);
    RealInput::key(shell.get(), Qt::Key_Down);
    RealInput::key(shell.get(), Qt::Key_Return);
    settle();
    s = sheet();
    ASSERT_TRUE(s);
    QTest::keyClicks(s->field()->editor(), "Wrong");
    RealInput::key(shell.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(sheet());
    EXPECT_EQ(store->chats()[1].title, "Plan B");
    EXPECT_EQ(QApplication::focusWidget(), l);

    // Escape in the menu only closes it, and the list has the focus again.
    RealInput::key(shell.get(), Qt::Key_Menu);
    ASSERT_TRUE(l->menuOpen());
    RealInput::key(shell.get(), Qt::Key_Escape);
    EXPECT_FALSE(menus.current());
    EXPECT_FALSE(sheet());
    EXPECT_EQ(QApplication::focusWidget(), l);
    EXPECT_EQ(store->chats().size(), 2);
}

// The list's ring is the keyboard's, by the same rule as every button: Tab
// brings it up, a click takes it away, and the focus a rename hands back
// shows it only when the rename ended with a key.
TEST_F(ChatsMenuTest, TheListShowsItsRingForTheKeyboardOnly) {
    ChatsList* l = list();
    ASSERT_TRUE(l);
    auto tabToList = [&] {
        for (int i = 0; i < 60 && QApplication::focusWidget() != l; ++i) RealInput::key(shell.get(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), l);
    };
    tabToList();
    EXPECT_TRUE(l->focusRingShown());

    // A click on the header folds the list and keeps its focus, without the ring.
    RealInput::click(l, QPoint(20, int(l->headerHeight() / 2)));
    EXPECT_FALSE(store->chatsOpen());
    EXPECT_EQ(QApplication::focusWidget(), l);
    EXPECT_FALSE(l->focusRingShown());
    // A key the list answers brings it back.
    RealInput::key(shell.get(), Qt::Key_Space);
    EXPECT_TRUE(store->chatsOpen());
    EXPECT_TRUE(l->focusRingShown());

    // A click on a row opens its chat; wherever the focus is, no ring.
    RealInput::click(l, l->rowRect(1).center().toPoint());
    EXPECT_EQ(store->selection(), "c2");
    EXPECT_FALSE(l->focusRingShown());

    // A rename begun and ended with the pointer: the focus comes back to
    // the list without the ring, though keys typed the name in between.
    tabToList();
    openMenu();
    pick("Переименовать");
    RenameChatSheet* s = sheet();
    ASSERT_TRUE(s);
    QTest::keyClicks(s->field()->editor(), "Renamed");
    RealInput::click(s->saveButton());
    settle();
    ASSERT_FALSE(sheet());
    EXPECT_EQ(store->chats()[0].title, "Renamed");
    EXPECT_EQ(QApplication::focusWidget(), l);
    EXPECT_FALSE(l->focusRingShown());
    RealInput::key(shell.get(), Qt::Key_Down);
    EXPECT_TRUE(l->focusRingShown());

    // One begun with the pointer and cancelled with Escape: the focus comes
    // back after a key, and the ring shows where it landed.
    openMenu();
    pick("Переименовать");
    ASSERT_TRUE(sheet());
    RealInput::key(shell.get(), Qt::Key_Escape);
    settle();
    ASSERT_FALSE(sheet());
    EXPECT_EQ(QApplication::focusWidget(), l);
    EXPECT_TRUE(l->focusRingShown());
}

TEST_F(ChatsMenuTest, CancelOrASignOutSendsNothing) {
    openMenu();
    pick("Переименовать");
    QPointer<RenameChatSheet> s = sheet();
    ASSERT_TRUE(s);
    QTest::keyClicks(s->field()->editor(), "Other");
    RealInput::click(s->cancelButton());
    settle();
    EXPECT_FALSE(sheet());
    EXPECT_EQ(store->chats()[0].title, "Первый");

    // A click on the dimmed window beside the card cancels too.
    openMenu();
    pick("Переименовать");
    s = sheet();
    ASSERT_TRUE(s);
    RealInput::click(shell.get(), QPoint(10, 10));
    settle();
    EXPECT_FALSE(sheet());

    openMenu();
    pick("Переименовать");
    s = sheet();
    ASSERT_TRUE(s);
    // A sign-out clears the chats: the sheet goes unanswered.
    store->setChats({});
    settle();
    EXPECT_FALSE(sheet());
    QTest::qWait(100);
    EXPECT_EQ(patches(), 0);
    EXPECT_EQ(svc.requests().size(), 0);
}

TEST_F(ChatsMenuTest, TheMenuGoesWithTheListAndDeleteActsById) {
    openMenu();
    // The window narrows: the side panel and its list go, and the menu with them.
    shell->resize(700, 700);
    settle();
    EXPECT_FALSE(menus.current());

    shell->resize(1000, 700);
    settle();
    svc.on("DELETE", "/api/chats/c1", Answer::json(200, "{}"));
    openMenu();
    pick("Удалить");
    ASSERT_TRUE(waitUntil([&] { return store->chats().size() == 1; }));
    EXPECT_EQ(store->chats()[0].id, "c2");
}

// The rename sheet as users meet it, in both themes at a wide and a narrow width.
TEST_F(ChatsMenuTest, RendersTheRenameSheet) {
    for (const char* theme : {"light", "dark"})
        for (int width : {1180, 400}) {
            SCOPED_TRACE(width);
            setTheme(theme);
            shell->resize(width, 780);
            settle();
            if (width < 768) {
                store->setShowMenu(true);
                settle();
            }
            openMenu();
            shell->grab().save(shotPath(QString("chats-menu-%1-%2").arg(theme).arg(width)));
            pick("Переименовать");
            settle();
            RenameChatSheet* s = sheet();
            ASSERT_TRUE(s);
            EXPECT_GE(s->width(), RenameChatSheet::kMinWidth);
            EXPECT_LE(s->width(), RenameChatSheet::kWidth);
            EXPECT_TRUE(shell->rect().contains(s->geometry()));
            shell->grab().save(shotPath(QString("rename-sheet-%1-%2").arg(theme).arg(width)));
            RealInput::click(s->cancelButton());
            settle();
            // The menu sheet leaves after its slide.
            store->setShowMenu(false);
            QTest::qWait(400);
            settle();
        }
}
