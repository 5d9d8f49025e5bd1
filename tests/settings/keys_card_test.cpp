// The linked keys card and the sheet of a re-issued key, against the service
// double through the real window.
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QMimeData>

#include "design/t_field.h"
#include "design/text_block.h"
#include "engine/chat_session.h"
#include "settings/keys_card.h"
#include "settings/new_key_sheet.h"
#include "settings_fixture.h"
#include "support/notices_heard.h"

using namespace tavlen;

class KeysCardTest : public SettingsFixture {
protected:
    KeysCard* card() {
        auto* c = find<KeysCard>();
        EXPECT_TRUE(c);
        if (c) EXPECT_TRUE(wait([&] { return c->keys().has_value(); }));
        pump();
        return c;
    }
};

TEST_F(KeysCardTest, RowsOfferOnlyWhatTheirKeyAllowsAndUseSwitchesThenRestarts) {
    routeAll();
    svc.on("POST", "/api/account/keys/select", Answer::json(200, QByteArray("{}")));
    open();
    KeysCard* c = card();
    ASSERT_EQ(c->rowViews().size(), 3);
    const auto& inUse = c->rowViews()[0];
    EXPECT_TRUE(inUse.inUse && !inUse.use && inUse.reissue && inUse.unlink);
    // A key without a user id offers no action at all: nothing may address key 0.
    const auto& noId = c->rowViews()[2];
    EXPECT_FALSE(noId.use || noId.reissue || noId.unlink);

    svc.clearRequests();
    click(c->rowViews()[1].use);
    // The restart rebuilds the window; the list loads again last.
    ASSERT_TRUE(wait([&] { return !svc.requestsTo("GET", "/api/account/keys").isEmpty(); }));
    const auto select = svc.requestsTo("POST", "/api/account/keys/select");
    ASSERT_EQ(select.size(), 1);
    EXPECT_EQ(select[0].json(), QJsonObject({{"user_id", 9}}));
    EXPECT_EQ(toastText(), "Ключ переключён");
    // Then the store restarts and the list loads again, in that order.
    QStringList after;
    for (const RecordedRequest& r : svc.requests())
        if (r.method == "GET" && (r.path == "/api/account" || r.path == "/api/account/keys")) after << QString(r.path);
    ASSERT_GE(after.size(), 2);
    EXPECT_EQ(after.first(), "/api/account");
    EXPECT_EQ(after.last(), "/api/account/keys");
}

// Choosing another key changes the account the service saves under: a chat's
// save still out goes first, under the key it was made under.
TEST_F(KeysCardTest, AnotherKeyIsChosenOnlyAfterTheChatsSaveHasGoneOut) {
    routeAll();
    QElapsedTimer clock;
    clock.start();
    qint64 putAt = -1, selectAt = -1;
    constexpr int kHold = 2000;
    svc.on("PUT", "/api/chats/c", [&](const RecordedRequest&) {
        putAt = clock.elapsed();
        Answer a = Answer::json(200, QByteArray("{}"));
        a.headDelayMs = kHold;
        return a;
    });
    svc.on("POST", "/api/account/keys/select", [&](const RecordedRequest&) {
        selectAt = clock.elapsed();
        return Answer::json(200, QByteArray("{}"));
    });
    svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":""})")));
    svc.on("POST", "/api/messages",
           Answer::stream({R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"hi"}})"
                           "\n\n",
                           "data: {\"type\":\"message_stop\"}\n\n"}));
    open();
    KeysCard* c = card();
    store->session().hold(QString("c"), {}, "Chat", 5);
    store->setDraft("one");
    store->send();
    ASSERT_TRUE(wait([&] { return putAt >= 0; }, 20000));

    click(c->rowViews()[1].use);
    ASSERT_TRUE(wait([&] { return selectAt >= 0; }, 30000));
    // The double's hold runs on a coarse timer, which may end it up to a
    // twentieth early.
    EXPECT_GE(selectAt - putAt, kHold * 9 / 10);
}

TEST_F(KeysCardTest, LinkSendsTheTrimmedTextAndAFailureKeepsIt) {
    routeAll();
    svc.on("POST", "/api/account/keys",
           Answer::json(400, QByteArray(R"({"error":"invalid_key","message":"Unknown key"})")));
    open();
    KeysCard* c = card();
    EXPECT_TRUE(c->linkButton()->disabled());
    click(c->keyField());
    typeText(c->keyField()->editor(), "   ");
    EXPECT_TRUE(c->linkButton()->disabled());
    key(c->keyField()->editor(), Qt::Key_Return);
    EXPECT_TRUE(svc.requestsTo("POST", "/api/account/keys").isEmpty());

    typeText(c->keyField()->editor(), "tv_live_new ");
    EXPECT_FALSE(c->linkButton()->disabled());
    key(c->keyField()->editor(), Qt::Key_Return);
    ASSERT_TRUE(wait([&] { return !c->busy() && !svc.requestsTo("POST", "/api/account/keys").isEmpty(); }));
    EXPECT_EQ(svc.requestsTo("POST", "/api/account/keys")[0].json(), QJsonObject({{"key", "tv_live_new"}}));
    // The service's refusal in the toast's detail; the typed text stays.
    EXPECT_EQ(toastText(), "Не получилось");
    EXPECT_EQ(toastDetail(), "Unknown key");
    EXPECT_EQ(c->keyField()->text(), "   tv_live_new ");

    svc.on("POST", "/api/account/keys", Answer::json(200, QByteArray("{}")));
    click(c->linkButton());
    ASSERT_TRUE(wait([&] { return toastText() == "Ключ привязан"; }));
    // Tabs and spaces are trimmed, line breaks are not.
    EXPECT_EQ(KeysCard::trimmedKey("\t tv_x \t"), "tv_x");
    EXPECT_EQ(KeysCard::trimmedKey("tv_x\n"), "tv_x\n");
}

TEST_F(KeysCardTest, AReissuedKeyIsShownOnceInASheetThatOnlyDoneCloses) {
    routeAll();
    svc.on("POST", "/api/account/keys/9/reissue", Answer::json(200, QByteArray(R"({"api_key":"tv_live_FRESH"})")));
    open();
    KeysCard* c = card();
    click(c->rowViews()[1].reissue);
    ASSERT_TRUE(store->ask());
    EXPECT_TRUE(store->ask()->title.contains("tv_live_cd34…1a2b"));
    EXPECT_TRUE(svc.requestsTo("POST", "/api/account/keys/9/reissue").isEmpty());
    confirmAsk();
    ASSERT_TRUE(wait([&] { return find<NewKeySheet>() != nullptr; }));
    NewKeySheet* sheet = find<NewKeySheet>();
    EXPECT_EQ(sheet->keyBox()->toPlainText(), "tv_live_FRESH");
    // No success toast for a re-issue, and no restart while the key is shown:
    // a restart rebuilds the window and would take the sheet with it.
    ASSERT_TRUE(wait([&] { return !c->busy(); }));
    EXPECT_FALSE(store->toast().has_value());
    svc.clearRequests();

    // Escape and a click beside the sheet leave it open.
    key(sheet, Qt::Key_Escape);
    click(root.get(), QPoint(4, 4));
    ASSERT_TRUE(find<NewKeySheet>());

    click(sheet->copyButton());
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), "tv_live_FRESH");
    EXPECT_EQ(mime->data("x-kde-passwordManagerHint"), "secret");
    EXPECT_EQ(toastText(), "Скопировано");
    EXPECT_TRUE(find<NewKeySheet>());

    EXPECT_TRUE(svc.requestsTo("GET", "/api/account").isEmpty());
    click(sheet->doneButton());
    ASSERT_TRUE(wait([&] { return !find<NewKeySheet>(); }));
    // Put away, the key is gone; then the window follows the new key.
    const bool restarted = wait([&] { return !svc.requestsTo("GET", "/api/account").isEmpty(); });
    ASSERT_TRUE(restarted);
}

TEST_F(KeysCardTest, UnlinkAsksFirst) {
    routeAll();
    svc.on("DELETE", "/api/account/keys/9", Answer::json(200, QByteArray("{}")));
    open();
    KeysCard* c = card();
    click(c->rowViews()[1].unlink);
    ASSERT_TRUE(wait([&] { return asks() != nullptr; }));
    click(asks()->cancelButton());
    EXPECT_TRUE(svc.requestsTo("DELETE", "/api/account/keys/9").isEmpty());
    click(c->rowViews()[1].unlink);
    confirmAsk();
    ASSERT_TRUE(wait([&] { return toastText() == "Ключ отвязан"; }));
    EXPECT_EQ(svc.requestsTo("DELETE", "/api/account/keys/9").size(), 1);
}

// The notice after a key is chosen or unlinked comes in the window the
// account's restart builds anew, before that window has its size: a reader
// still hears it whole, each time it is told of it.
TEST_F(KeysCardTest, TheNoticeAfterAKeyActionIsHeardWhole) {
    const struct {
        const char* name;
        Btn* KeysCard::RowView::*button;
        bool asks;
        const char* heard;
    } cases[] = {
        {"Use", &KeysCard::RowView::use, false, "Ключ переключён"},
        {"Unlink", &KeysCard::RowView::unlink, true, "Ключ отвязан"},
    };
    routeAll();
    svc.on("POST", "/api/account/keys/select", Answer::json(200, QByteArray("{}")));
    svc.on("DELETE", "/api/account/keys/9", Answer::json(200, QByteArray("{}")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.reset();
        open();
        KeysCard* k = card();
        ASSERT_TRUE(k);
        NoticesHeard heard;
        click(k->rowViews()[1].*c.button);
        if (c.asks) confirmAsk();
        ASSERT_TRUE(wait([&] { return !heard.names().isEmpty(); })) << "no notice came";
        for (const QString& name : heard.names()) EXPECT_EQ(name.toStdString(), c.heard);
        // The restart is over before the next window opens.
        ASSERT_TRUE(wait([&] { return find<KeysCard>() && find<KeysCard>()->keys().has_value(); }));
    }
}

// Its own window and service: a window that goes away may still have its
// refresh on the way, which is not the new window's asking.
TEST_F(KeysCardTest, AnAccountWithoutProfileHasNoCardAndAsksForNoKeys) {
    routeAll(account(false));
    open();
    EXPECT_FALSE(find<KeysCard>());
    EXPECT_TRUE(svc.requestsTo("GET", "/api/account/keys").isEmpty());
}

TEST_F(KeysCardTest, TheNewKeySheetAtEveryWidthInBothThemes) {
    routeAll();
    svc.on("POST", "/api/account/keys/9/reissue",
           Answer::json(200, QByteArray(R"({"api_key":"tv_live_9f3a2c7d1e0b4a5f8c6d2e1f0a9b8c7d"})")));
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 900, 768, 640, 400}) {
            SCOPED_TRACE(std::string(theme) + " " + std::to_string(width));
            open(width, QString(), 780);
            KeysCard* c = card();
            ASSERT_TRUE(c);
            click(c->rowViews()[1].reissue);
            confirmAsk();
            ASSERT_TRUE(wait([&] { return find<NewKeySheet>() != nullptr; }));
            NewKeySheet* sheet = find<NewKeySheet>();
            pump();
            EXPECT_TRUE(root->rect().contains(QRect(sheet->mapTo(root.get(), QPoint()), sheet->size())));
            EXPECT_TRUE(overflowing(sheet).isEmpty()) << overflowing(sheet).join("\n").toStdString();
            root->grab().save(shotPath(QStringLiteral("settings_new_key_%1_%2").arg(theme).arg(width)));
            root.reset();
        }
    }
}

// The window closes, and the store with it, while the switch is under way:
// the late answer neither notifies nor restarts a store that is gone.
TEST_F(KeysCardTest, AWindowClosedWhileAKeyIsSwitchedRestartsNothing) {
    routeAll();
    Answer slow = Answer::json(200, QByteArray("{}"));
    slow.headDelayMs = 150;
    svc.on("POST", "/api/account/keys/select", slow);
    open();
    KeysCard* c = card();
    ASSERT_EQ(c->rowViews().size(), 3);
    svc.clearRequests();
    click(c->rowViews()[1].use);
    ASSERT_TRUE(svc.waitForRequests(1));
    root.reset();
    store.reset();
    QTest::qWait(450);
    EXPECT_EQ(svc.requestsTo("POST", "/api/account/keys/select").size(), 1);
    EXPECT_TRUE(svc.requestsTo("GET", "/api/account").isEmpty());
}
