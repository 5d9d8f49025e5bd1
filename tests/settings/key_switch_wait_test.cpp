// Choosing another key while a chat's save is still out: the wait is shown,
// and past its limit the user learns which chat waits and chooses between
// waiting on (the key switches after the save) and switching at once (the
// save that waited never goes out, under either key).
#include <QJsonDocument>
#include <QTest>

#include "engine/chat_saver.h"
#include "engine/chat_session.h"
#include "settings/keys_card.h"
#include "settings_fixture.h"

using namespace tavlen;

namespace {
class KeySwitchWait : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        routeAll();
        svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":""})")));
        svc.on("POST", "/api/messages",
               Answer::stream({R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"hi"}})"
                               "\n\n",
                               "data: {\"type\":\"message_stop\"}\n\n"}));
        svc.on("POST", "/api/account/keys/select", Answer::json(200, QByteArray("{}")));
        Answer held = Answer::stream({"{"}, 200, "application/json");
        held.stallAfterChunk = 0;
        svc.queue("PUT", "/api/chats/c", {held, Answer::json(200, QByteArray("{}"))});
    }
    // Two turns of "Смета": the save of the first is out and held, the
    // second waits behind it. Then "Use" on the other key.
    KeysCard* turnsThenUse() {
        open();
        auto* c = find<KeysCard>();
        EXPECT_TRUE(c && wait([&] { return c->keys().has_value(); }));
        pump();
        store->session().hold(QString("c"), {}, QString::fromUtf8("Смета"), 5);
        for (const char* text : {"one", "two"}) {
            store->setDraft(text);
            store->send();
            EXPECT_TRUE(wait([&] { return !store->running(); }));
        }
        EXPECT_TRUE(wait([&] { return svc.requestsTo("PUT", "/api/chats/c").size() == 1; }));
        store->setSaveWaitLimitMs(0);
        click(c->rowViews()[1].use);
        return c;
    }
    int selects() const { return int(svc.requestsTo("POST", "/api/account/keys/select").size()); }
};
}  // namespace

TEST_F(KeySwitchWait, SwitchingAtOnceLeavesTheHeldChatBehind) {
    KeysCard* c = turnsThenUse();
    ASSERT_TRUE(c);
    ASSERT_TRUE(store->toast());
    EXPECT_EQ(store->toast()->text, QString::fromUtf8("Сохраняем чат…"));
    EXPECT_TRUE(store->toast()->busy);
    ASSERT_TRUE(wait([&] { return asks() != nullptr; }));
    EXPECT_TRUE(asks()->shown()->title.contains(QString::fromUtf8("«Смета»")));
    EXPECT_EQ(asks()->confirmButton()->title(), QString::fromUtf8("Переключить сейчас"));
    EXPECT_EQ(asks()->cancelButton()->title(), QString::fromUtf8("Подождать"));
    EXPECT_EQ(selects(), 0);

    click(asks()->confirmButton());
    ASSERT_TRUE(wait([&] { return selects() == 1; }));
    // The switch is told, then the window restarts under the key now in use.
    ASSERT_TRUE(wait([&] { return toastText() == QString::fromUtf8("Ключ переключён"); }));
    svc.resetStalled();
    QTest::qWait(ChatSaver::kRetryDelayMs + 500);
    EXPECT_EQ(svc.requestsTo("PUT", "/api/chats/c").size(), 1);
}

TEST_F(KeySwitchWait, WaitingOnSwitchesOnceTheChatIsSaved) {
    ASSERT_TRUE(turnsThenUse());
    ASSERT_TRUE(wait([&] { return asks() != nullptr; }));
    click(asks()->cancelButton());
    ASSERT_TRUE(wait([&] { return asks() == nullptr; }));
    EXPECT_EQ(selects(), 0);

    svc.resetStalled();
    ASSERT_TRUE(wait([&] { return selects() == 1; }));
    const QList<RecordedRequest> puts = svc.requestsTo("PUT", "/api/chats/c");
    ASSERT_EQ(puts.size(), 2);
    EXPECT_TRUE(QJsonDocument(puts[1].json()["messages"].toArray()).toJson().contains("two"));
    qsizetype lastPut = -1, select = -1;
    for (qsizetype i = 0; i < svc.requests().size(); ++i) {
        if (svc.requests()[i].method == "PUT") lastPut = i;
        if (svc.requests()[i].path == "/api/account/keys/select") select = i;
    }
    EXPECT_GT(select, lastPut);
}
