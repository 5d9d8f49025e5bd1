// The save queue belongs to the account it was made under: a change of
// account or the deletion of the chat drops what has not gone out, and only
// a failure worth retrying is tried again, after a pause.
#include <QElapsedTimer>
#include <QTest>

#include "chat_engine_fixture.h"
#include "engine/chat_saver.h"
#include "engine/chat_session.h"

using namespace tavlen;

namespace {
class ChatSaves : public ChatEngineFixture {
protected:
    void signInAs(const char* scope) {
        Account a;
        a.scope = QString::fromLatin1(scope);
        store->setAccount(a);
    }
    static ChatSaver::Body body(const QString& title, const char* scope) {
        ChatSaver::Body b;
        b.title = title;
        b.created = 1;
        b.updated = 2;
        b.scope = QString::fromLatin1(scope);
        return b;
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
    QElapsedTimer clock;
    QList<qint64> arrivals;
};
}  // namespace

TEST_F(ChatSaves, AChangeOfAccountDropsTheWaitingSave) {
    signInAs("u1");
    answerPuts("c", 200, 300);
    ChatSaver saver;
    saver.save(store.get(), "c", body("one", "u1"));
    saver.save(store.get(), "c", body("two", "u1"));
    ASSERT_TRUE(svc.waitForRequests(1));
    signInAs("u2");
    ASSERT_TRUE(waitUntil([&] { return !saver.busy("c"); }));
    QTest::qWait(200);
    EXPECT_EQ(arrivals.size(), 1);
}

TEST_F(ChatSaves, ARetryDoesNotOutliveTheAccount) {
    signInAs("u1");
    answerPuts("c", 503);
    ChatSaver saver;
    saver.save(store.get(), "c", body("one", "u1"));
    ASSERT_TRUE(waitUntil([&] { return arrivals.size() == 1; }));
    signInAs("u2");
    QTest::qWait(ChatSaver::kRetryDelayMs + 300);
    EXPECT_EQ(arrivals.size(), 1);
    EXPECT_FALSE(store->toast());
}

TEST_F(ChatSaves, OnlyAFailureWorthRetryingIsTriedAgainAfterAPause) {
    signInAs("u1");
    answerPuts("c", 503);
    ChatSaver saver;
    saver.save(store.get(), "c", body("one", "u1"));
    ASSERT_TRUE(waitUntil([&] { return !saver.busy("c"); }, 5000));
    ASSERT_EQ(arrivals.size(), 2);
    EXPECT_GE(arrivals[1] - arrivals[0], ChatSaver::kRetryDelayMs - 100);
    ASSERT_TRUE(store->toast());

    // A refusal of the request itself is not asked again.
    arrivals.clear();
    store->setToast(std::nullopt);
    answerPuts("d", 400);
    saver.save(store.get(), "d", body("two", "u1"));
    ASSERT_TRUE(waitUntil([&] { return !saver.busy("d"); }));
    QTest::qWait(200);
    EXPECT_EQ(arrivals.size(), 1);
    ASSERT_TRUE(store->toast());
    EXPECT_FALSE(store->toast()->ok);
}

TEST_F(ChatSaves, SignOutAndDeletionDropTheOpenChatsWaitingSaves) {
    svc.on("POST", "/api/messages", answerOf({textDelta("answer"), stop()}));
    svc.on("DELETE", "/api/chats/c", Answer::empty(204));
    svc.on("DELETE", "/api/auth/token", Answer::empty(204));
    signInAs("u1");
    for (const bool signOut : {false, true}) {
        SCOPED_TRACE(signOut ? "sign-out" : "deletion");
        svc.clearRequests();
        arrivals.clear();
        answerPuts("c", 200, 400);
        store->session().hold(QString("c"), {}, "Chat", 5);
        store->setDraft("one");
        store->send();
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(waitUntil([&] { return arrivals.size() == 1; }));
        store->setDraft("two");
        store->send();
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(store->session().saving("c"));
        if (signOut)
            store->signOut();
        else
            store->deleteChat("c");
        ASSERT_TRUE(waitUntil([&] { return !store->session().saving("c"); }));
        QTest::qWait(600);
        EXPECT_EQ(arrivals.size(), 1);
    }
}
