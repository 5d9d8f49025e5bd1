// The save queue belongs to the account it was made under: a sign-out sends
// what waits under that account first, a change of account behind its back
// drops it, a deletion waits for the save under way and drops the one
// waiting, and only a failure worth retrying is tried again, after a pause.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

#include "chat_engine_fixture.h"
#include "engine/chat_saver.h"
#include "engine/chat_session.h"
#include "engine/open_writes.h"
#include "service/account_gate.h"

using namespace tavlen;

namespace {
class ChatSaves : public ChatEngineFixture {
protected:
    void signInAs(const char* scope) {
        Account a;
        a.scope = QString::fromLatin1(scope);
        store->setAccount(a);
    }
    // A body made now, in the account era of now.
    static ChatSaver::Body body(const QString& title) {
        ChatSaver::Body b;
        b.title = title;
        b.created = 1;
        b.updated = 2;
        b.era = OpenWrites::instance().era();
        return b;
    }
    // The account is left (its era ends) and another signs in.
    void leaveFor(const char* scope) {
        OpenWrites::instance().drop();
        signInAs(scope);
    }
    // Answers the PUTs of `chat` with `status` after `delayMs`, noting when
    // each arrived.
    void answerPuts(const QByteArray& chat, int status, int delayMs = 0) {
        clock.start();
        svc.on("PUT", "/api/chats/" + chat, [this, status, delayMs](const RecordedRequest&) {
            arrivals.append(clock.elapsed());
            Answer a = Answer::json(status, "{}");
            a.headDelayMs = delayMs;
            return a;
        });
    }
    // Two turns in the open chat "c": the save of the first is out (held by
    // the service), the save of the second waits behind it.
    void twoTurnsWithTheFirstSaveOut() {
        store->session().hold(QString("c"), {}, "Chat", 5);
        store->setDraft("one");
        store->send();
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(waitUntil([&] { return arrivals.size() == 1; }));
        store->setDraft("two");
        store->send();
        ASSERT_TRUE(waitForIdle());
    }
    QElapsedTimer clock;
    QList<qint64> arrivals;
};
}  // namespace

TEST_F(ChatSaves, AChangeOfAccountDropsTheWaitingSave) {
    signInAs("u1");
    answerPuts("c", 200, 300);
    ChatSaver saver;
    saver.save(store.get(), "c", body("one"));
    saver.save(store.get(), "c", body("two"));
    ASSERT_TRUE(svc.waitForRequests(1));
    leaveFor("u2");
    ASSERT_TRUE(waitUntil([&] { return !saver.busy("c"); }));
    QTest::qWait(200);
    EXPECT_EQ(arrivals.size(), 1);
}

TEST_F(ChatSaves, ARetryDoesNotOutliveTheAccount) {
    signInAs("u1");
    answerPuts("c", 503);
    ChatSaver saver;
    saver.save(store.get(), "c", body("one"));
    ASSERT_TRUE(waitUntil([&] { return arrivals.size() == 1; }));
    leaveFor("u2");
    QTest::qWait(ChatSaver::kRetryDelayMs + 300);
    EXPECT_EQ(arrivals.size(), 1);
    EXPECT_FALSE(store->toast());
}

TEST_F(ChatSaves, OnlyAFailureWorthRetryingIsTriedAgainAfterAPause) {
    signInAs("u1");
    answerPuts("c", 503);
    ChatSaver saver;
    saver.save(store.get(), "c", body("one"));
    ASSERT_TRUE(waitUntil([&] { return !saver.busy("c"); }));
    ASSERT_EQ(arrivals.size(), 2);
    EXPECT_GE(arrivals[1] - arrivals[0], ChatSaver::kRetryDelayMs - 100);
    ASSERT_TRUE(toasts.last());

    // A refusal of the request itself is not asked again.
    arrivals.clear();
    toasts.clear();
    answerPuts("d", 400);
    saver.save(store.get(), "d", body("two"));
    ASSERT_TRUE(waitUntil([&] { return !saver.busy("d"); }));
    QTest::qWait(200);
    EXPECT_EQ(arrivals.size(), 1);
    ASSERT_TRUE(toasts.last());
    EXPECT_FALSE(toasts.last()->ok);
}

TEST_F(ChatSaves, SignOutSendsTheLastTurnUnderItsOwnCredentialsFirst) {
    svc.on("POST", "/api/messages", answerOf({textDelta("answer"), stop()}));
    svc.on("DELETE", "/api/auth/token", Answer::empty(204));
    // A session of a service key, and one of the web sign-in (cookies, told
    // to the service at sign-out).
    for (const std::optional<QString> key : {std::optional<QString>("tv_live_0123456789ab"), std::optional<QString>()}) {
        SCOPED_TRACE(key ? "key" : "web");
        svc.clearRequests();
        arrivals.clear();
        // Signed in again as a sign-in does it: the client, closed since the
        // last sign-out, takes requests again.
        AccountGate::resetForTests();
        API::shared().setKey(key);
        store->setPhase(Store::Phase::signedIn);
        signInAs("u1");
        answerPuts("c", 200, 2000);
        ASSERT_NO_FATAL_FAILURE(twoTurnsWithTheFirstSaveOut());
        ASSERT_TRUE(store->session().saving("c"));  // the first save is still out, the second waits

        store->signOut();
        ASSERT_TRUE(waitUntil([&] { return store->phase() == Store::Phase::signedOut; }, 30000));
        const QList<RecordedRequest> sent = svc.requestsTo("PUT", "/api/chats/c");
        ASSERT_EQ(sent.size(), 2);
        // The finished turn reached the service, so the account finds it on its next sign-in.
        const QJsonArray messages = sent[1].json()["messages"].toArray();
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(QJsonDocument(messages).toJson().contains("two"));
        for (const RecordedRequest& r : sent)
            EXPECT_EQ(r.header("Authorization"), key ? "Bearer " + key->toUtf8() : QByteArray());
        EXPECT_FALSE(API::shared().key());
        if (!key) {
            // The service hears of the sign-out only after the last save.
            qsizetype lastPut = -1, signOut = -1;
            for (qsizetype i = 0; i < svc.requests().size(); ++i) {
                if (svc.requests()[i].method == "PUT") lastPut = i;
                if (svc.requests()[i].path == "/api/auth/token") signOut = i;
            }
            EXPECT_GT(signOut, lastPut);
        }
    }
}

TEST_F(ChatSaves, ADeletionWaitsForTheSaveUnderWayAndDropsTheOneWaiting) {
    svc.on("POST", "/api/messages", answerOf({textDelta("answer"), stop()}));
    qint64 deletedAt = -1;
    svc.on("DELETE", "/api/chats/c", [&](const RecordedRequest&) {
        deletedAt = clock.elapsed();
        return Answer::empty(204);
    });
    signInAs("u1");
    constexpr int kHold = 2000;
    answerPuts("c", 200, kHold);
    store->setChats({ChatMeta{"c", "Chat", 5, 5}});
    ASSERT_NO_FATAL_FAILURE(twoTurnsWithTheFirstSaveOut());

    store->deleteChat("c");
    ASSERT_TRUE(waitUntil([&] { return deletedAt >= 0; }, 30000));
    // Sent only once the service had answered the save under way, which can
    // no longer store the chat after it.
    // (The double's hold of two seconds runs on a coarse timer, which may
    // end it up to a twentieth early.)
    EXPECT_GE(deletedAt - arrivals[0], kHold * 9 / 10);
    ASSERT_TRUE(waitUntil([&] { return store->chats().isEmpty(); }));
    QTest::qWait(600);
    EXPECT_EQ(arrivals.size(), 1);
}
