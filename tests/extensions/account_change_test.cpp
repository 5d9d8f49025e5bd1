// The window while its account changes: from the request that ends an
// account (another key chosen, a sign-out) until the next account's page,
// against a service that keeps two accounts apart and holds the reply the
// row names. The user clicks a chat, asks a question, opens the top-up
// sheet meanwhile: nothing of it is taken, a sign says the account is
// changing, nothing of the account left lands in the next one or goes
// without a key, and the change ends in the next account's window. What
// of the account left is still out when the user leaves "now" (a rename
// Qt queued behind six busy connections) never reaches the service after
// the request that ends it.
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSet>

#include "chat/chat_view.h"
#include "chat/composer.h"
#include "chat/composer_field.h"
#include "chat/new_chat_screen.h"
#include "design/confirm_layer.h"
#include "design/menu_button.h"
#include "design/menu_card.h"
#include "design/menu_layer.h"
#include "design/menu_row.h"
#include "design/sheet_layer.h"
#include "engine/open_writes.h"
#include "ext_fixture.h"
#include "service/account_gate.h"
#include "service/translation.h"
#include "settings/keys_card.h"
#include "settings/memory_card.h"
#include "state/key_settings_record.h"
#include "state/security_record.h"
#include "shell/account_change_sheet.h"
#include "shell/account_menu.h"
#include "shell/chats_list.h"
#include "shell/login_view.h"
#include "shell/top_bar.h"
#include "shell/top_up_pill.h"
#include "support/two_accounts.h"
#include "window/app_shell.h"

namespace {

class AccountChange : public ExtFixture {
public:
    // The table's rows are told what the fixture has.
    using ExtFixture::click;
    using ExtFixture::pump;
    using ExtFixture::root;
    using ExtFixture::type;
    using ShellFixture::store;
    using ShellFixture::svc;

    void SetUp() override {
        ExtFixture::SetUp();
        two = std::make_unique<TwoAccounts>(svc);
        two->a.chats.insert("a1", TwoAccounts::chat("a1", "Альфа", 1000, {"Вопрос", "Ответ"}));
        two->b.chats.insert("b1", TwoAccounts::chat("b1", "Бета", 2000, {"Q", "A"}));
        svc.holdAnswers([this](const RecordedRequest& r) { return held.contains(r.method + ' ' + r.pathOnly()); });
    }
    void TearDown() override {
        held.clear();
        while (svc.answersKept() > 0) svc.releaseAnswer();
        ExtFixture::TearDown();
    }

    // The first account signed in, its window on the chat page with its
    // chats listed.
    void signedIn(int width = 1180) {
        QCoro::waitFor(store->start());
        ASSERT_EQ(store->phase(), Store::Phase::signedIn);
        root = std::make_unique<AppRoot>(*store);
        root->resize(width, 780);
        root->show();
        QApplication::setActiveWindow(root.get());
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return chats() && chats()->rowOf("a1") >= 0;
        })) << "the first account's chats never showed";
    }

    AppShell* shell() const { return root ? qobject_cast<AppShell*>(root->content()) : nullptr; }
    ChatsList* chats() const {
        for (ChatsList* l : root->findChildren<ChatsList*>())
            if (l->isVisible()) return l;
        return nullptr;
    }
    template <class W>
    W* shown() const {
        for (W* w : root->findChildren<W*>())
            if (w->isVisible()) return w;
        return nullptr;
    }
    int kept(const QByteArray& what) const {
        int n = 0;
        for (int i = 0; i < svc.answersKept(); ++i)
            n += svc.keptRequest(i).method + ' ' + svc.keptRequest(i).pathOnly() == what;
        return n;
    }
    // Sends the oldest kept reply to `what`.
    void release(const QByteArray& what) {
        for (int i = 0; i < svc.answersKept(); ++i)
            if (svc.keptRequest(i).method + ' ' + svc.keptRequest(i).pathOnly() == what) {
                svc.releaseAnswer(i);
                return;
            }
        ADD_FAILURE() << "no reply to " << what.toStdString() << " was kept";
    }
    int count(const QByteArray& prefix) const {
        int n = 0;
        for (const TwoAccounts::Landed& l : two->landed) n += l.what().startsWith(prefix);
        return n;
    }

    // «Выбрать» on the other account's key, on the settings page.
    void chooseOtherKey() {
        store->go(Page::settings);
        KeysCard* card = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            pump();
            card = shown<KeysCard>();
            return card && card->rowViews().size() == 2 && card->rowViews()[1].use;
        })) << "the keys card never listed the other key";
        click(card->rowViews()[1].use);
    }
    // «Выйти» in the account menu.
    void signOutByMenu() {
        MenuRow* out = accountMenuRow(QString::fromUtf8("Выйти"));
        ASSERT_TRUE(out) << "the account menu offers no «Выйти»";
        click(out);
    }
    // The question of the wait, answered «…сейчас».
    void leaveNow() {
        AskLayer* ask = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            pump();
            ask = root->findChild<AskLayer*>();
            return ask && ask->isVisible() && ask->shown() && ask->progress() > 0;
        })) << "the question never came";
        click(ask->confirmButton());
    }

    // The sign that the account changes is on screen, holds the keyboard and
    // is what a reader hears; `title` is what it says.
    void changeShown(const QString& title) {
        AppShell* s = shell();
        ASSERT_TRUE(s);
        SheetLayer* layer = s->changeLayer();
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return layer->isVisible() && layer->isOpen();
        })) << "no sign of the change";
        auto* sheet = qobject_cast<AccountChangeSheet*>(layer->sheet());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), title);
        QWidget* f = QApplication::focusWidget();
        EXPECT_TRUE(f && (f == layer || layer->isAncestorOf(f))) << "the keyboard is outside the sign";
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(layer);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->role(), QAccessible::Dialog);
        EXPECT_EQ(a->text(QAccessible::Name), title) << "a reader does not hear it";
    }

    // The user goes on while the account changes: clicks the first
    // account's chat in the side panel, clicks into the composer and asks,
    // and opens the top-up sheet by its button, typing a key. None of it is
    // taken: nothing opens, nothing is sent.
    void userGoesOn() {
        const qsizetype before = two->landed.size();
        if (ChatsList* list = chats(); list && list->rowOf("a1") >= 0)
            RealInput::click(list, list->rowRect(list->rowOf("a1")).center().toPoint());
        pump();
        auto* view = shown<ChatView>();
        if (view && view->newChatScreen() && view->newChatScreen()->composer())
            RealInput::click(view->newChatScreen()->composer()->field());
        for (const QChar c : QStringLiteral("вопрос"))
            QTest::sendKeyEvent(QTest::Click, RealInput::windowOf(root.get()), Qt::Key_unknown, QString(c), {});
        RealInput::key(root.get(), Qt::Key_Return);
        if (TopBar* bar = shown<TopBar>()) RealInput::click(bar->pill()->topUpButton());
        for (const QChar c : QStringLiteral("tv_live_topup"))
            QTest::sendKeyEvent(QTest::Click, RealInput::windowOf(root.get()), Qt::Key_unknown, QString(c), {});
        pump();
        EXPECT_FALSE(store->showTopUp()) << "the top-up sheet opened";
        EXPECT_NE(store->selection(), std::optional<QString>("a1")) << "the chat was taken";
        EXPECT_TRUE(store->draft().isEmpty()) << "the composer took the words";
        EXPECT_FALSE(store->running());
        for (qsizetype i = before; i < two->landed.size(); ++i)
            ADD_FAILURE() << "sent while the account changes: " << two->landed[i].what().toStdString();
    }

    // The next account's window: its name, balance and chats, no sign of
    // the change, the keyboard on a named control of it.
    void nextAccountsWindow() {
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return store->phase() == Store::Phase::signedIn && !store->changing() && store->account() &&
                   store->account()->id == 77 && chats() && chats()->rowOf("b1") >= 0 && shell() &&
                   !shell()->changeLayer()->isVisible();
        })) << "the next account's window never came: " << story();
        EXPECT_EQ(store->userName(), QStringLiteral("Борис"));
        EXPECT_EQ(store->balanceText(), QStringLiteral("900"));
        EXPECT_EQ(chats()->rowOf("a1"), -1) << "the first account's chat is listed";
        ASSERT_TRUE(shown<TopBar>());
        EXPECT_EQ(shown<TopBar>()->pill()->balanceButton()->accessibleName().toStdString(), "Баланс: 900 токенов");
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(waitUntil([&] {
            pump();
            f = QApplication::focusWidget();
            QAccessibleInterface* a = f ? QAccessible::queryAccessibleInterface(f) : nullptr;
            return f && shell()->isAncestorOf(f) && a && !a->text(QAccessible::Name).isEmpty();
        })) << "the keyboard is on no named control of the new window";
    }

    // Nothing of the first account reached the service after `ending`, and
    // nothing of it was stored in the next one.
    void nothingLeftWent(const QByteArray& ending) {
        for (const QByteArray p : {QByteArray("PUT /api/chats/"), QByteArray("POST /api/messages"),
                                   QByteArray("PATCH /api/chats/"), QByteArray("GET /api/memory"),
                                   QByteArray("GET /api/chats/a1")})
            for (const TwoAccounts::Landed& l : two->landedAfter(ending, p))
                ADD_FAILURE() << "after " << ending.toStdString() << ": " << l.what().toStdString() << " in «"
                              << l.account.toStdString() << "»";
        EXPECT_FALSE(two->b.chats.contains("a1")) << "the first account's chat is stored in the next";
        for (const Toast& t : toasts.all()) EXPECT_NE(t.text, L("Could not save the chat"));
    }

    // What the service heard and where the store is, for a failure's message.
    std::string story() const {
        QByteArrayList heard;
        for (const TwoAccounts::Landed& l : two->landed) heard << l.what() + " «" + l.account.toUtf8() + "»";
        return QStringLiteral("phase %1, changing %2, account %3; heard: %4")
            .arg(int(store->phase()))
            .arg(store->changing() ? int(*store->changing()) : -1)
            .arg(store->account() ? store->account()->id.value_or(-1) : -1)
            .arg(QString::fromUtf8(heard.join(", ")))
            .toStdString();
    }

    QSet<QByteArray> held;
    std::unique_ptr<TwoAccounts> two;
};

}  // namespace

// A change whose own request, or the next account's first read, is slow:
// the window takes nothing meanwhile, and the change ends in the next
// account's window (or on the sign-in screen).
TEST_F(AccountChange, TheWindowTakesNoWorkUntilTheNextAccountsPage) {
    const QByteArray select = "POST /api/account/keys/select", account = "GET /api/account",
                     signOut = "DELETE /api/auth/token";
    const struct Row {
        const char* name;
        bool switchKey;
        // The reply held while the user goes on.
        QByteArray hold;
    } rows[] = {
        {"another account's key chosen, its select slow", true, select},
        {"another account's key chosen, the next account's read slow", true, account},
        {"signed out, the session's end slow", false, signOut},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        signedIn();
        if (HasFatalFailure()) return;
        held.insert(row.hold);
        if (row.switchKey)
            chooseOtherKey();
        else
            signOutByMenu();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitUntil([&] { return kept(row.hold) == 1; })) << "the slow request never went";
        changeShown(row.switchKey ? QStringLiteral("Переключаем ключ…") : QStringLiteral("Выходим из аккаунта…"));
        userGoesOn();
        if (HasFatalFailure()) return;
        held.clear();
        release(row.hold);
        if (row.switchKey) {
            nextAccountsWindow();
            nothingLeftWent(select);
        } else {
            ASSERT_TRUE(waitUntil([&] {
                pump();
                return store->phase() == Store::Phase::signedOut && shown<LoginView>();
            }));
            nothingLeftWent(signOut);
            for (const TwoAccounts::Landed& l : two->landedAfter(signOut))
                ADD_FAILURE() << "without a key: " << l.what().toStdString();
        }
        if (HasFatalFailure()) return;
    }
}

// After a sign-out nothing goes without a key but the sign-in screen's own:
// not a card's second read, not what a start (a sign-in's, a key switch's)
// had still to ask.
TEST_F(AccountChange, NothingGoesWithoutAKeyAfterASignOut) {
    const QByteArray signOut = "DELETE /api/auth/token";
    const struct Row {
        const char* name;
        std::function<void(AccountChange&)> before;
    } rows[] = {
        {"«Данные и память» on screen",
         [](AccountChange& f) {
             f.signedIn();
             f.store->go(Page::settings, QStringLiteral("data"));
             // Everything the tab reads is in before the sign-out.
             ASSERT_TRUE(waitUntil([&] {
                 f.pump();
                 auto* card = f.shown<MemoryCard>();
                 return card && card->state() == MemoryCard::State::viewing && f.count("GET /api/account/security") &&
                        !f.store->security().loading() && f.store->keySettings().settings().has_value();
             }));
         }},
        {"a key switch's start still reading the models",
         [](AccountChange& f) {
             f.signedIn();
             f.held.insert("GET /api/models");
             f.chooseOtherKey();
             ASSERT_TRUE(waitUntil([&] {
                 f.pump();
                 return f.kept("GET /api/models") == 1 && f.store->account() && f.store->account()->id == 77 &&
                        !f.store->changing();
             })) << "the next account's window never came";
         }},
        {"a key sign-in's start still reading the models",
         [](AccountChange& f) {
             f.two->serving.clear();
             QCoro::waitFor(f.store->start());
             ASSERT_EQ(f.store->phase(), Store::Phase::signedOut);
             f.root = std::make_unique<AppRoot>(*f.store);
             f.root->resize(1180, 780);
             f.root->show();
             QApplication::setActiveWindow(f.root.get());
             LoginView* login = nullptr;
             ASSERT_TRUE(waitUntil([&] {
                 f.pump();
                 login = f.shown<LoginView>();
                 return login != nullptr;
             }));
             f.click(login->toggleButton());
             ASSERT_TRUE(login->keyEdit()->isVisible());
             f.type(login->keyEdit(), QStringLiteral("tv_live_0123456789abcdef"));
             // The key is the first account's.
             f.two->serving = QStringLiteral("a");
             f.held.insert("GET /api/models");
             RealInput::key(login->keyEdit(), Qt::Key_Return);
             ASSERT_TRUE(waitUntil([&] {
                 f.pump();
                 return f.kept("GET /api/models") == 1 && f.store->phase() == Store::Phase::signedIn;
             })) << "the sign-in never came";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        row.before(*this);
        if (HasFatalFailure()) return;
        const qsizetype before = two->landed.size();
        signOutByMenu();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return store->phase() == Store::Phase::signedOut && shown<LoginView>();
        }));
        // What was held goes now, to a client that asked for it under the
        // account left.
        held.clear();
        while (svc.answersKept() > 0) svc.releaseAnswer();
        pump();
        // A key session ends with no request; a web session with its DELETE.
        for (qsizetype i = before; i < two->landed.size(); ++i)
            if (two->landed[i].what() != signOut)
                ADD_FAILURE() << "after the sign-out: " << two->landed[i].what().toStdString() << " in «"
                              << two->landed[i].account.toStdString() << "»";
        if (HasFatalFailure()) return;
    }
}

// «Переключить сейчас» and «Выйти сейчас» with a rename handed over while
// six reads of the account hold every connection Qt opens to the service:
// the rename, queued inside Qt, is aborted with the reads before the request
// that ends the account, and never reaches the service, in either account.
TEST_F(AccountChange, NowAbortsWhatIsQueuedBeforeTheRequestThatEndsTheAccount) {
    for (const bool switchKey : {true, false}) {
        SCOPED_TRACE(switchKey ? "«Переключить сейчас»" : "«Выйти сейчас»");
        TearDown();
        SetUp();
        signedIn();
        if (HasFatalFailure()) return;
        store->setSaveWaitLimitMs(0);
        // The settings page's cards are in first: their reads would queue too.
        store->go(Page::settings);
        ASSERT_TRUE(waitUntil([&] {
            pump();
            auto* card = shown<KeysCard>();
            return card && card->rowViews().size() == 2;
        }));
        held.insert("GET /api/chats");
        for (int i = 0; i < 6; ++i) store->refreshOnActivation();
        ASSERT_TRUE(waitUntil([&] { return kept("GET /api/chats") == 6; })) << "six reads never went";
        // The six stay held; the next account's list is not.
        held.clear();
        // The chat renamed from its row's menu, by the pointer and the keys.
        ChatsList* list = chats();
        ASSERT_TRUE(list);
        RealInput::click(list, list->rowRect(list->rowOf("a1")).center().toPoint(), Qt::RightButton);
        MenuRow* rename = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            pump();
            for (MenuRow* r : root->findChildren<MenuRow*>())
                if (r->isVisible() && r->title() == QStringLiteral("Переименовать")) rename = r;
            return rename != nullptr;
        }));
        click(rename);
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
        RealInput::key(root.get(), Qt::Key_End);
        for (const QChar c : QStringLiteral(" 2"))
            QTest::sendKeyEvent(QTest::Click, RealInput::windowOf(root.get()), Qt::Key_unknown, QString(c), {});
        RealInput::key(root.get(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return store->renaming("a1"); }));
        pump();
        ASSERT_EQ(count("PATCH /api/chats/"), 0) << "the rename was not queued behind the reads";

        if (switchKey)
            chooseOtherKey();
        else
            signOutByMenu();
        if (HasFatalFailure()) return;
        leaveNow();
        if (HasFatalFailure()) return;
        // The reads held answer now, as a slow service would: to connections
        // the client let go before the request that ends the account.
        while (svc.answersKept() > 0) svc.releaseAnswer();
        const QByteArray ending = switchKey ? "POST /api/account/keys/select" : "DELETE /api/auth/token";
        if (switchKey) {
            nextAccountsWindow();
        } else {
            ASSERT_TRUE(waitUntil([&] {
                pump();
                return store->phase() == Store::Phase::signedOut;
            }));
        }
        if (HasFatalFailure()) return;
        pump();
        EXPECT_EQ(count("PATCH /api/chats/"), 0) << "the rename reached the service";
        EXPECT_EQ(count(ending), 1);
        nothingLeftWent(ending);
        EXPECT_EQ(OpenWrites::instance().count(), 0);
        if (HasFatalFailure()) return;
    }
}

// The next account could not be read once the key was chosen: the window
// does not go back to the account left; the change says why, with a retry
// that has the keyboard, and the retry ends in the next account's window.
TEST_F(AccountChange, ANextAccountNotReadIsRetriedNeverShownAsTheOldOne) {
    signedIn();
    if (HasFatalFailure()) return;
    two->failing.insert("GET /api/account");
    chooseOtherKey();
    AccountChangeSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        pump();
        sheet = shell() ? qobject_cast<AccountChangeSheet*>(shell()->changeLayer()->sheet()) : nullptr;
        return store->changeFailure() && sheet && sheet->retryButton()->isVisible();
    })) << "the failure was not shown";
    EXPECT_EQ(sheet->title(), QStringLiteral("Не удалось открыть аккаунт"));
    EXPECT_EQ(QApplication::focusWidget(), sheet->retryButton()) << "the retry does not have the keyboard";
    EXPECT_TRUE(store->changing()) << "the change ended on the account left";
    EXPECT_TRUE(store->error() == std::nullopt) << "the failure went to the chat's error line";
    // Nothing but the read that failed went after the select.
    QByteArrayList went;
    for (const TwoAccounts::Landed& l : two->landedAfter("POST /api/account/keys/select")) went << l.what();
    EXPECT_EQ(went.join(", ").toStdString(), "GET /api/account");

    two->failing.clear();
    RealInput::key(root.get(), Qt::Key_Return);
    nextAccountsWindow();
}

// The service refuses the key chosen: the account was not left. The change
// ends, says why, and the window comes back as the account's, built anew
// (what it was reading went with the account's requests), with the
// keyboard on the key's Use again.
TEST_F(AccountChange, ARefusedKeyGivesTheWindowBackToItsAccount) {
    signedIn();
    if (HasFatalFailure()) return;
    two->failing.insert("POST /api/account/keys/select");
    const QPointer<AppShell> before = shell();
    chooseOtherKey();
    ASSERT_TRUE(toasts.waitFor([](const Toast& t) { return !t.ok && t.text == QString::fromUtf8("Не получилось"); }))
        << "the refusal was not told";
    KeysCard* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        pump();
        card = shown<KeysCard>();
        return !before && !store->changing() && card && card->rowViews().size() == 2 && card->rowViews()[1].use &&
               QApplication::focusWidget() == card->rowViews()[1].use;
    })) << "the keyboard is not on the key's Use in the window built anew: " << story();
    EXPECT_EQ(store->account()->id, 42);
    EXPECT_EQ(two->serving, QStringLiteral("a"));
    EXPECT_TRUE(two->landedIn("b", "").isEmpty());
    EXPECT_EQ(chats()->rowOf("a1"), 0);
}
