// A stored chat that is still loading, or whose load failed, takes no turn
// and is never saved, so its history on the service cannot be replaced by
// the new exchange alone.
#include <QSignalSpy>
#include <QTest>

#include "chat_engine_fixture.h"
#include "engine/chat_session.h"
#include "support/longest_body_guard.h"

using namespace tavlen;

namespace {
constexpr char kStored[] =
    R"({"title":"Stored","created":1000,"messages":[{"id":"u","role":"user","content":"old question"},)"
    R"({"id":"a","role":"assistant","content":"old answer","status":"done"}]})";

class ChatLoad : public ChatEngineFixture {
protected:
    void SetUp() override {
        ChatEngineFixture::SetUp();
        svc.on("POST", "/api/messages", answerOf({textDelta("new answer"), stop()}));
        svc.on("POST", "/api/photo/edit", Answer::json(500, "{}"));
        svc.on("PUT", "/api/chats/c1", Answer::json(200, "{}"));
        // The list knows the chat but has no usable creation time.
        serveChats(R"([{"id":"c1","title":"Stored","createdAt":0}])");
        QCoro::waitFor(store->loadChats());
        svc.clearRequests();
    }
    // Every way the user adds to the open chat.
    void tryToAdd() {
        store->setDraft("new words");
        store->send();
        store->regenerate();
        store->edit("u");
        store->makePicture("a fox", std::nullopt, true);
    }
    void expectNothingWentOut() {
        EXPECT_FALSE(store->running());
        EXPECT_TRUE(puts().isEmpty());
        EXPECT_TRUE(messageRequests().isEmpty());
        EXPECT_TRUE(svc.requestsTo("POST", "/api/photo/edit").isEmpty());
    }
};
}  // namespace

TEST_F(ChatLoad, AFailedLoadTakesNoTurnAndARetryBringsTheWholeChatBack) {
    svc.on("GET", "/api/chats/c1", Answer::json(500, "{}"));
    QSignalSpy changes(store.get(), &Store::chatLoadChanged);
    store->openChat("c1");
    ASSERT_TRUE(waitUntil([&] { return store->chatLoadFailed(); }));
    EXPECT_FALSE(store->chatLoading());
    EXPECT_GE(changes.size(), 2);  // loading, then failed
    // Said by the composer, beside its retry; the error line is for answers.
    EXPECT_FALSE(store->error());
    EXPECT_FALSE(store->chatLoadFailure().isEmpty());
    EXPECT_TRUE(store->chatLoadRetryable());
    tryToAdd();
    EXPECT_EQ(store->draft(), "new words");  // kept for when the chat is here
    EXPECT_TRUE(store->messages().isEmpty());
    QTest::qWait(200);
    expectNothingWentOut();

    svc.on("GET", "/api/chats/c1", Answer::json(200, kStored));
    store->reloadChat();
    ASSERT_TRUE(waitUntil([&] { return store->messages().size() == 2; }));
    EXPECT_FALSE(store->chatLoadFailed());
    EXPECT_FALSE(store->chatLoading());
    store->send();
    ASSERT_TRUE(waitForPuts(1));
    const QJsonObject body = puts()[0];
    EXPECT_EQ(body["messages"].toArray().size(), 4);
    EXPECT_EQ(body["messages"][0]["content"].toString(), "old question");
    EXPECT_EQ(body["title"].toString(), "Stored");
    // The list's 0 is no time: the document's own is kept.
    EXPECT_EQ(body["created"].toDouble(), 1000);
}

TEST_F(ChatLoad, NothingIsAddedOrSavedWhileTheChatIsStillLoading) {
    Answer slow = Answer::json(200, kStored);
    slow.headDelayMs = 400;
    svc.on("GET", "/api/chats/c1", slow);
    store->openChat("c1");
    ASSERT_TRUE(waitUntil([&] { return store->chatLoading(); }));
    tryToAdd();
    ASSERT_TRUE(waitUntil([&] { return store->messages().size() == 2; }));
    EXPECT_FALSE(store->chatLoading());
    QTest::qWait(200);
    expectNothingWentOut();
    EXPECT_EQ(store->draft(), "new words");
}

TEST_F(ChatLoad, AChatThatCarriesNoTimeIsNeverSavedWithZero) {
    // A held chat without a creation time of its own (the built-in one, say)
    // takes the list's time.
    serveChats(R"([{"id":"c1","title":"Stored","createdAt":4242}])");
    QCoro::waitFor(store->loadChats());
    store->session().hold(QString("c1"), {});
    store->setDraft("hi");
    store->send();
    ASSERT_TRUE(waitForPuts(1));
    EXPECT_EQ(puts()[0]["created"].toDouble(), 4242);
}

// A chat whose body never ends is not read for the whole transfer limit once
// the user has gone elsewhere: opening another chat, or a new one, ends its
// load, and the service sees the connection closed: a body that stalls,
// and one sent as fast as the connection takes it, of which the client
// takes nothing more once it has left.
TEST_F(ChatLoad, LeavingAChatEndsItsEndlessLoad) {
    svc.on("GET", "/api/chats/c2", Answer::json(200, kStored));
    for (const bool fast : {false, true})
        for (const bool toAnother : {true, false}) {
            SCOPED_TRACE(toAnother ? "another chat opened" : "a new chat");
            SCOPED_TRACE(fast ? "sent at full speed" : "stalled");
            Answer endless = Answer::stream({R"({"title":"Stored","messages":[)", R"({"id":"u","role":"user"},)"});
            endless.stallAfterChunk = 1;
            svc.on("GET", "/api/chats/c1", fast ? Answer::unending() : endless);
            const qint64 sent = svc.bytesSent();
            store->openChat("c1");
            ASSERT_TRUE(waitUntil([&] {
                return store->chatLoading() &&
                       (fast ? svc.bytesSent() - sent > (32 << 20) : svc.stalledConnections() == 1);
            }));
            const qint64 atLeave = svc.bytesSent();
            if (toAnother) {
                store->openChat("c2");
                ASSERT_TRUE(waitUntil([&] { return store->messages().size() == 2; }));
            } else {
                store->newChat();
            }
            EXPECT_TRUE(waitUntil([&] { return svc.stalledConnections() == 0 && svc.endlessWriting() == 0; }));
            // Once left, no more went out than the system's socket buffers
            // and the client's bounded one hold.
            EXPECT_LT(svc.bytesSent() - atLeave, 16 << 20);
            EXPECT_FALSE(store->chatLoadFailed());
            EXPECT_FALSE(store->chatLoading());
        }
}

// A chat whose body never ends while the user stays on it: the load ends
// with a failure that may be tried again once the body passes a size no
// real reply reaches (lowered here), and the connection is closed.
TEST_F(ChatLoad, AnEndlessBodyWhileTheUserStaysEndsWithARetryableFailure) {
    const LongestBodyGuard bound(8 << 20);
    svc.on("GET", "/api/chats/c1", Answer::unending());
    store->openChat("c1");
    ASSERT_TRUE(waitUntil([&] { return store->chatLoadFailed(); }));
    EXPECT_FALSE(store->chatLoading());
    EXPECT_TRUE(store->chatLoadRetryable());
    EXPECT_EQ(store->chatLoadFailure(), "Ответ сервиса не удалось прочитать.");
    EXPECT_TRUE(waitUntil([&] { return svc.endlessWriting() == 0; }));
    EXPECT_TRUE(store->messages().isEmpty());

    svc.on("GET", "/api/chats/c1", Answer::json(200, kStored));
    store->reloadChat();
    ASSERT_TRUE(waitUntil([&] { return store->messages().size() == 2; }));
    EXPECT_FALSE(store->chatLoadFailed());
}
