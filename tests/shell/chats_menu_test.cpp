// The chats list's right-click menu and rename dialog open on the heap and
// answer by signal: rebuilding or deleting the side panel while either is
// open, or signing out, must neither crash the program nor rename anything
// on the list's behalf.
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/chats_list.h"
#include "shell_fixture.h"
#include "support/real_input.h"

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
        root.resize(400, 500);
        panel = new QWidget(&root);
        panel->setGeometry(root.rect());
        auto* lay = new QVBoxLayout(panel);
        list = new ChatsList(*store, false);
        lay->addWidget(list);
        lay->addStretch(1);
        root.show();
        settle();
    }
    void TearDown() override {
        delete panel.data();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) || qobject_cast<QMenu*>(w)) delete w;
        ShellFixture::TearDown();
    }

    // Right-clicks the first row and picks `action` in the menu with real clicks.
    QMenu* openMenu() {
        RealInput::click(list, list->rowRect(0).center().toPoint(), Qt::RightButton);
        return list->findChild<QMenu*>();
    }
    void pick(QMenu* menu, const QString& text) {
        ASSERT_TRUE(menu);
        QAction* target = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == text) target = a;
        ASSERT_TRUE(target) << text.toStdString();
        // The click closes the menu, which deletes itself and its actions.
        RealInput::click(menu, menu->actionGeometry(target).center());
    }
    QDialog* dialog() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) return d;
        return nullptr;
    }
    QPushButton* button(QDialog* d, const QString& text) const {
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    int patches() const { return svc.requestsTo("PATCH", "/api/chats/c1").size(); }

    QWidget root;
    QPointer<QWidget> panel;
    ChatsList* list = nullptr;
};

}  // namespace

TEST_F(ChatsMenuTest, RenameDialogOutlivesTheSidePanelAndAnswersForItsChat) {
    QMenu* menu = openMenu();
    ASSERT_TRUE(menu);
    pick(menu, "Переименовать");
    QPointer<QDialog> d = dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLineEdit*>()->text(), "Первый");
    // The side panel is rebuilt (a narrower window) while the dialog is open.
    delete panel;
    RealInput::turn();
    ASSERT_TRUE(d);
    d->findChild<QLineEdit*>()->setText("Новое имя");
    RealInput::click(button(d, "Сохранить"));
    EXPECT_FALSE(d);
    EXPECT_EQ(store->chats()[0].title, "Новое имя");
    ASSERT_TRUE(waitUntil([&] { return patches() == 1; }));
    EXPECT_EQ(svc.requestsTo("PATCH", "/api/chats/c1")[0].json()["title"].toString(), "Новое имя");
}

TEST_F(ChatsMenuTest, CancelOrASignOutSendsNothing) {
    pick(openMenu(), "Переименовать");
    QPointer<QDialog> d = dialog();
    ASSERT_TRUE(d);
    delete panel;
    RealInput::click(button(d, "Отмена"));
    EXPECT_FALSE(d);

    panel = new QWidget(&root);
    list = new ChatsList(*store, false, panel);
    list->setGeometry(0, 0, 400, 300);
    panel->show();
    settle();
    pick(openMenu(), "Переименовать");
    d = dialog();
    ASSERT_TRUE(d);
    // A sign-out clears the chats and rebuilds the window: the dialog goes unanswered.
    delete panel;
    store->setChats({});
    RealInput::turn();
    EXPECT_FALSE(d && d->isVisible());
    RealInput::turn();
    QTest::qWait(100);
    EXPECT_EQ(patches(), 0);
    EXPECT_EQ(svc.requests().size(), 0);
}

TEST_F(ChatsMenuTest, TheMenuGoesWithTheListAndDeleteActsById) {
    QPointer<QMenu> menu = openMenu();
    ASSERT_TRUE(menu);
    delete panel;  // no crash: the menu is the list's and goes with it
    RealInput::turn();
    EXPECT_FALSE(menu);

    panel = new QWidget(&root);
    list = new ChatsList(*store, false, panel);
    list->setGeometry(0, 0, 400, 300);
    panel->show();
    settle();
    svc.on("DELETE", "/api/chats/c1", Answer::json(200, "{}"));
    pick(openMenu(), "Удалить");
    ASSERT_TRUE(waitUntil([&] { return store->chats().size() == 1; }));
    EXPECT_EQ(store->chats()[0].id, "c2");
}
