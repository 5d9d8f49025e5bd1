// "Выйти" while a chat's last turn is still on its way to the service: the
// wait shows in a notice and the sign of the change holds the window, so no
// second "Выйти" can start a second wait; past the limit the user learns
// which chat waits and chooses between waiting on and signing out without
// it, and the sign offers the question again once it was put aside.
// Clicked through the window, against the service double.
#include <QJsonDocument>
#include <QTest>

#include "design/btn.h"
#include "design/confirm_layer.h"
#include "design/menu_button.h"
#include "design/menu_card.h"
#include "design/menu_layer.h"
#include "design/menu_row.h"
#include "design/toast_layer.h"
#include "engine/chat_saver.h"
#include "engine/chat_session.h"
#include "design/sheet_layer.h"
#include "shell/account_change_sheet.h"
#include "shell/account_menu.h"
#include "shell_fixture.h"
#include "support/real_input.h"
#include "window/app_root.h"

namespace {

const QString kChatTitle = QString::fromUtf8("Отчёт за март");

class SignOutWait : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5,"scope":"u1"})")));
        svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"data":[]})")));
        svc.on("GET", "/api/chats",
               Answer::json(200, QByteArray(R"({"items":[{"id":"c","title":")") + kChatTitle.toUtf8() + "\"}]}"));
        svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":""})")));
        svc.on("DELETE", "/api/auth/token", Answer::empty(204));
        svc.on("POST", "/api/messages",
               Answer::stream({R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"hi"}})"
                               "\n\n",
                               "data: {\"type\":\"message_stop\"}\n\n"}));
        // The first save of the chat stays out until the test lets it fail;
        // the one tried after it is taken. It is held before its head and then
        // answered 503: a reset after a chunk may end the reply as if whole.
        Answer held;
        held.stallBeforeHead = true;
        svc.queue("PUT", "/api/chats/c", {held, Answer::json(200, QByteArray("{}"))});
        QCoro::waitFor(store->start());
        root = std::make_unique<AppRoot>(*store);
        root->resize(1180, 780);
        root->show();
        settle();
    }
    void TearDown() override {
        root.reset();
        ShellFixture::TearDown();
    }

    // A finished turn of the chat whose save is out and held; `turns` of
    // them, the later ones waiting behind the first.
    void turnsWithTheSaveHeld(int turns) {
        store->session().hold(QString("c"), {}, kChatTitle, 5);
        for (int i = 0; i < turns; ++i) {
            store->setDraft(QString("turn %1").arg(i + 1));
            store->send();
            ASSERT_TRUE(settleUntil([&] { return !store->running(); }));
        }
        ASSERT_TRUE(settleUntil([&] { return svc.requestsTo("PUT", "/api/chats/c").size() == 1; }));
        ASSERT_TRUE(store->session().saving("c"));
    }

    MenuRow* accountRow(const QString& title) {
        auto* layer = root->findChild<MenuLayer*>();
        if (!layer || !layer->card()) return nullptr;
        for (auto* row : layer->card()->findChildren<MenuRow*>())
            if (row->title() == title && row->isVisible()) return row;
        return nullptr;
    }
    // Opens the side panel's account menu and picks "Выйти"; hands back
    // what the row said while the menu was open.
    QString pickSignOut() {
        const auto accounts = root->findChildren<AccountMenu*>();
        EXPECT_FALSE(accounts.isEmpty());
        if (accounts.isEmpty()) return {};
        RealInput::click(accounts[0]->button());
        settle();
        MenuRow* out = accountRow(QString::fromUtf8("Выйти"));
        EXPECT_TRUE(out);
        if (!out) return {};
        const QString said = out->accessibleDescription();
        RealInput::click(out);
        settle();
        return said;
    }
    // The sign of the change over the window, while it shows.
    AccountChangeSheet* changeSheet() const {
        auto* shell = qobject_cast<AppShell*>(root->content());
        if (!shell || !shell->changeLayer()->isVisible()) return nullptr;
        return qobject_cast<AccountChangeSheet*>(shell->changeLayer()->sheet());
    }
    AskLayer* ask() const {
        auto* layer = root->findChild<AskLayer*>();
        return layer && layer->isVisible() && layer->shown() && layer->progress() > 0 ? layer : nullptr;
    }
    bool busyNoticeShown() const {
        auto* layer = root->findChild<ToastLayer*>();
        return store->toast() && store->toast()->busy && store->toast()->text == QString::fromUtf8("Сохраняем чат…") &&
               layer && layer->isVisible() && layer->cardsOnScreen() > 0;
    }
    int signOutsSent() const { return int(svc.requestsTo("DELETE", "/api/auth/token").size()); }
    // Whether the service heard of the sign-out only after every save.
    bool signOutCameLast() const {
        qsizetype lastPut = -1, out = -1;
        for (qsizetype i = 0; i < svc.requests().size(); ++i) {
            if (svc.requests()[i].method == "PUT") lastPut = i;
            if (svc.requests()[i].method == "DELETE" && svc.requests()[i].path == "/api/auth/token") out = i;
        }
        return out > lastPut;
    }

    std::unique_ptr<AppRoot> root;
};

}  // namespace

TEST_F(SignOutWait, TheWaitIsShownAndASecondSignOutStartsNoSecondWait) {
    store->setSaveWaitLimitMs(3600 * 1000);  // the question never comes here
    ASSERT_NO_FATAL_FAILURE(turnsWithTheSaveHeld(1));

    pickSignOut();
    EXPECT_EQ(store->phase(), Store::Phase::signedIn);
    EXPECT_TRUE(busyNoticeShown());
    EXPECT_EQ(signOutsSent(), 0);
    root->grab().save(shotPath("sign-out-wait-notice"));

    // The window takes nothing while the sign-out waits: the account menu
    // does not open again, the sign says what goes on, the notice stays.
    const auto accounts = root->findChildren<AccountMenu*>();
    ASSERT_FALSE(accounts.isEmpty());
    RealInput::click(accounts[0]->button());
    settle();
    EXPECT_FALSE(accountRow(QString::fromUtf8("Выйти"))) << "the account menu opened while the sign-out waits";
    ASSERT_TRUE(changeSheet());
    EXPECT_EQ(changeSheet()->title(), QString::fromUtf8("Выходим из аккаунта…"));
    EXPECT_FALSE(changeSheet()->nowButton()->isVisible()) << "offered before the limit";
    EXPECT_TRUE(busyNoticeShown());

    // The save fails once, is tried again and taken: then the sign-out
    // happens, once, after it.
    svc.answerHeld(Answer::json(503, QByteArray(R"({"error":"unavailable"})")));
    ASSERT_TRUE(settleUntil([&] { return store->phase() == Store::Phase::signedOut; }));
    EXPECT_EQ(signOutsSent(), 1);
    const QList<RecordedRequest> puts = svc.requestsTo("PUT", "/api/chats/c");
    ASSERT_EQ(puts.size(), 2);
    EXPECT_TRUE(QJsonDocument(puts[1].json()["messages"].toArray()).toJson().contains("turn 1"));
    EXPECT_TRUE(signOutCameLast());
    EXPECT_FALSE(store->toast() && store->toast()->busy);
    EXPECT_FALSE(store->signingOut());
}

TEST_F(SignOutWait, PastTheLimitTheUserMaySignOutWithoutTheChatAndNothingGoesOutAfter) {
    store->setSaveWaitLimitMs(0);
    ASSERT_NO_FATAL_FAILURE(turnsWithTheSaveHeld(2));

    pickSignOut();
    ASSERT_TRUE(settleUntil([&] { return ask() != nullptr; }));
    AskLayer* layer = ask();
    // Which chat's last turn has not reached the service, and the two ways on.
    EXPECT_TRUE(layer->shown()->title.contains(QString::fromUtf8("«") + kChatTitle + QString::fromUtf8("»")))
        << layer->shown()->title.toStdString();
    EXPECT_EQ(layer->confirmButton()->title(), QString::fromUtf8("Выйти сейчас"));
    EXPECT_EQ(layer->cancelButton()->title(), QString::fromUtf8("Подождать"));
    EXPECT_EQ(store->phase(), Store::Phase::signedIn);
    root->grab().save(shotPath("sign-out-wait-ask"));

    RealInput::click(layer->confirmButton());
    ASSERT_TRUE(settleUntil([&] { return store->phase() == Store::Phase::signedOut; }));
    EXPECT_EQ(signOutsSent(), 1);
    EXPECT_FALSE(store->toast() && store->toast()->busy);

    // The held save ends; neither its retry nor the turn that waited behind
    // it goes out now that the account is gone.
    svc.answerHeld(Answer::json(503, QByteArray(R"({"error":"unavailable"})")));
    QTest::qWait(ChatSaver::kRetryDelayMs + 500);
    EXPECT_EQ(svc.requestsTo("PUT", "/api/chats/c").size(), 1);
}

TEST_F(SignOutWait, WaitingOnSignsOutOnceTheChatIsSaved) {
    store->setSaveWaitLimitMs(0);
    ASSERT_NO_FATAL_FAILURE(turnsWithTheSaveHeld(1));

    pickSignOut();
    ASSERT_TRUE(settleUntil([&] { return ask() != nullptr; }));
    RealInput::click(ask()->cancelButton());
    ASSERT_TRUE(settleUntil([&] { return ask() == nullptr; }));
    EXPECT_EQ(store->phase(), Store::Phase::signedIn);

    // Past the limit, the sign offers the question again, by the pointer
    // or by Return: the button has the keyboard once the question is gone.
    ASSERT_TRUE(settleUntil([&] { return changeSheet() && changeSheet()->nowButton()->isVisible(); }));
    EXPECT_EQ(changeSheet()->nowButton()->title(), QString::fromUtf8("Выйти сейчас"));
    EXPECT_EQ(QApplication::focusWidget(), changeSheet()->nowButton());
    root->grab().save(shotPath("sign-out-wait-ask-again"));
    RealInput::click(changeSheet()->nowButton());
    ASSERT_TRUE(settleUntil([&] { return ask() != nullptr; }));
    EXPECT_EQ(ask()->confirmButton()->title(), QString::fromUtf8("Выйти сейчас"));

    // The chat reaches the service while the question is open: the
    // question goes and the sign-out ends, once, after the save.
    svc.answerHeld(Answer::json(503, QByteArray(R"({"error":"unavailable"})")));
    ASSERT_TRUE(settleUntil([&] { return store->phase() == Store::Phase::signedOut; }));
    EXPECT_TRUE(settleUntil([&] { return ask() == nullptr; }));
    EXPECT_EQ(signOutsSent(), 1);
    EXPECT_EQ(svc.requestsTo("PUT", "/api/chats/c").size(), 2);
    EXPECT_TRUE(signOutCameLast());
}
