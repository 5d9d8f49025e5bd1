// The plain answer run end to end against the service double.
#include <QSignalSpy>

#include <QTest>
#include <algorithm>

#include "engine/back_off.h"
#include "engine/chat_session.h"
#include "chat_engine_fixture.h"
#include "support/longest_body_guard.h"

using namespace tavlen;

namespace {
class ChatAnswer : public ChatEngineFixture {};
}  // namespace

TEST_F(ChatAnswer, PlainAnswerStreamsFinishesAndSavesTheWholeChat) {
    svc.on("POST", "/api/messages", answerOf({textDelta("Hel"), textDelta("lo"), stop()}));
    store->setModel("model-a");
    sendText("Hello\nworld");
    // The model picked while the answer streams does not change the turn.
    store->setModel("model-b");
    ASSERT_TRUE(store->running());
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(waitForPuts(1));

    const QString chat = *store->session().currentId();
    EXPECT_TRUE(QRegularExpression("^m\\d+-[0-9a-f]{6}$").match(chat).hasMatch());
    EXPECT_EQ(store->session().title(), "Hello world");
    ASSERT_EQ(store->chats().size(), 1);
    EXPECT_EQ(store->chats()[0].id, chat);
    EXPECT_EQ(store->selection(), chat);

    // The request: the model of the turn's start, the plain system prompt
    // with the memory, the history of the chat.
    ASSERT_EQ(messageRequests().size(), 1);
    const QJsonObject req = messageRequests()[0].json();
    EXPECT_EQ(req["model"].toString(), "model-a");
    EXPECT_TRUE(req["system"].toString().endsWith("<memory>\nlikes tea\n</memory>"));
    EXPECT_EQ(
        req["messages"].toArray(),
        QJsonDocument::fromJson(R"([{"role":"user","content":[{"type":"text","text":"Hello\nworld"}]}])").array());

    ASSERT_EQ(store->messages().size(), 2);
    const Message& answer = store->messages()[1];
    EXPECT_EQ(answer.text, "Hello");
    EXPECT_FALSE(answer.streaming);
    EXPECT_FALSE(answer.failed);
    EXPECT_EQ(answer.model, QString("model-a"));

    // The saved document.
    const QJsonObject body = puts().last();
    EXPECT_EQ(svc.requestsTo("PUT", "/api/chats/" + chat.toUtf8()).size(), 1);
    EXPECT_EQ(body.keys(), (QStringList{"created", "messages", "title", "updated"}));
    EXPECT_EQ(body["title"].toString(), "Hello world");
    EXPECT_EQ(body["created"].toDouble(), store->session().created());
    EXPECT_GE(body["updated"].toDouble(), body["created"].toDouble());
    EXPECT_EQ(store->chats()[0].updatedAt, body["updated"].toDouble());
    const QJsonArray saved = body["messages"].toArray();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0]["content"].toString(), "Hello\nworld");
    EXPECT_EQ(saved[0]["createdAt"].toDouble(), saved[1]["createdAt"].toDouble());
    EXPECT_EQ(saved[1].toObject().keys(),
              (QStringList{"content", "createdAt", "id", "model", "parts", "role", "status"}));
    EXPECT_EQ(saved[1]["status"].toString(), "done");
    EXPECT_EQ(saved[1]["content"].toString(), "Hello");
    EXPECT_EQ(saved[1]["model"].toString(), "model-a");
    EXPECT_EQ(saved[1]["parts"].toArray(), (QJsonArray{QJsonObject{{"kind", "text"}, {"text", "Hello"}}}));
    EXPECT_FALSE(store->error());
    // The balance is read again after the save.
    EXPECT_TRUE(waitUntil([&] { return !svc.requestsTo("GET", "/api/account").isEmpty(); }));
}

TEST_F(ChatAnswer, RetriesExhaustedAfterThreeBackOffsFailTheTurn) {
    QList<qint64> at;
    QElapsedTimer clock;
    clock.start();
    svc.on("POST", "/api/messages", [&](const RecordedRequest&) {
        at.append(clock.elapsed());
        return Answer::json(503, R"({"error":"overloaded"})");
    });
    sendText("Hi");
    ASSERT_TRUE(waitForIdle(15000));
    ASSERT_EQ(at.size(), 4);
    const qint64 delays[] = {400, 1500, 4000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(at[i + 1] - at[i], delays[i]) << i;
        EXPECT_LT(at[i + 1] - at[i], delays[i] + 1000) << i;
    }
    ASSERT_TRUE(store->error());
    EXPECT_FALSE(store->error()->isEmpty());
    EXPECT_TRUE(store->messages().last().failed);
    ASSERT_TRUE(waitForPuts(1));
    const QJsonObject saved = puts().last()["messages"][1].toObject();
    EXPECT_EQ(saved["status"].toString(), "error");
    EXPECT_EQ(saved["content"].toString(), "");
    EXPECT_EQ(saved["parts"].toArray(), (QJsonArray{QJsonObject{{"kind", "text"}, {"text", ""}}}));
}

TEST_F(ChatAnswer, ErrorsThatAreNotRetried) {
    struct Case {
        const char* what;
        Answer answer;
        bool signedOut;
    } cases[] = {
        {"insufficient balance", Answer::json(402, R"({"error":"insufficient_balance"})"), false},
        {"bad request", Answer::json(400, R"({"error":"bad"})"), false},
        {"unauthorized", Answer::json(401, "{}"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store->newChat();
        store->setPhase(Store::Phase::signedIn);
        svc.clearRequests();
        svc.on("POST", "/api/messages", c.answer);
        sendText("Hi");
        ASSERT_TRUE(waitForIdle());
        EXPECT_EQ(messageRequests().size(), 1);
        EXPECT_TRUE(store->error());
        EXPECT_TRUE(store->messages().last().failed);
        EXPECT_EQ(store->phase() == Store::Phase::signedOut, c.signedOut);
    }
}

TEST_F(ChatAnswer, AnErrorAfterTextKeepsTheTextAndIsNotRetried) {
    // The pause before the cut lets the text arrive before the connection breaks.
    Answer cut = Answer::stream({textDelta("Part"), textDelta("ial"), ": pad\n\n"});
    cut.chunkDelayMs = 150;
    cut.resetAfterChunk = 2;
    svc.on("POST", "/api/messages", cut);
    sendText("Hi");
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(messageRequests().size(), 1);
    EXPECT_EQ(store->messages().last().text, "Partial");
    EXPECT_FALSE(store->messages().last().failed);
    EXPECT_TRUE(store->error());
    ASSERT_TRUE(waitForPuts(1));
    EXPECT_EQ(puts().last()["messages"][1]["status"].toString(), "done");
}

TEST_F(ChatAnswer, StopBeforeTextEndsQuietlyAndSendsNothingMore) {
    Answer stall = Answer::stream({": keep-alive\n\n"});
    stall.stallAfterChunk = 0;
    svc.on("POST", "/api/messages", stall);
    sendText("Hi");
    ASSERT_TRUE(waitUntil([&] { return messageRequests().size() == 1; }));
    store->stop();
    ASSERT_TRUE(waitForIdle());
    EXPECT_FALSE(store->error());
    const Message& m = store->messages().last();
    EXPECT_FALSE(m.failed);
    EXPECT_FALSE(m.streaming);
    EXPECT_EQ(m.text, "");
    ASSERT_TRUE(waitForPuts(1));
    EXPECT_EQ(puts().last()["messages"][1]["status"].toString(), "done");
    QTest::qWait(200);
    EXPECT_EQ(messageRequests().size(), 1);
}

TEST_F(ChatAnswer, StopDuringBackOffCutsTheWaitShortWithoutRetrying) {
    svc.on("POST", "/api/messages", Answer::json(503, "{}"));
    sendText("Hi");
    ASSERT_TRUE(waitUntil([&] { return messageRequests().size() == 1; }));
    // A back-off far longer than any wait below: the turn ends within the
    // limit only if Stop cut it short.
    const int usual = retryDelaysMs[0];
    retryDelaysMs[0] = 600000;
    struct Restore {
        int usual;
        ~Restore() { retryDelaysMs[0] = usual; }
    } restore{usual};
    QTest::qWait(300);  // time for the 503 to reach the client; a slower reply is stopped in flight
    store->stop();
    ASSERT_TRUE(waitForIdle());
    QTest::qWait(600);
    EXPECT_EQ(messageRequests().size(), 1);
    EXPECT_FALSE(store->error());
    EXPECT_FALSE(store->messages().last().failed);
}

TEST_F(ChatAnswer, SystemPromptPieces) {
    const QString identity = store->session().systemPrompt("");
    EXPECT_TRUE(identity.startsWith("You are Tavlen AI, a senior software engineer"));
    EXPECT_EQ(store->session().systemPrompt(" \n\t "), identity);
    store->setMode(ChatMode::quick);
    EXPECT_EQ(store->session().systemPrompt("\n fact \n"),
              identity +
                  "\nMode: quick answer. Be brief and direct. Use as few tool calls as possible; skip long "
                  "explanations.\nWhat you remember about the user from earlier chats:\n<memory>\nfact\n</memory>");
    EXPECT_FALSE(identity.endsWith("\n"));
    EXPECT_TRUE(identity.contains("(" TAVLEN_DOMAIN ")"));
}

namespace {
struct EndlessAnswer {
    const char* what;
    Answer answer;
    bool textFirst;  // text arrives before the failure, so no retry follows
};
const EndlessAnswer kEndlessAnswers[] = {
    {"event lines", Answer::unendingEvents(), true},
    {"one line", Answer::unendingLine(), false},
    {"a whole JSON reply", Answer::unending(), false},
};
}  // namespace

// An answer that never ends fails the turn with the unreadable reply (after
// the retries, when no text came) instead of filling memory while «Пишет…»
// shows, and no connection is left pouring in.
TEST_F(ChatAnswer, AnEndlessAnswerFailsTheTurnAndClosesItsConnection) {
    LongestBodyGuard bound(1 << 20);
    const int usual[] = {retryDelaysMs[0], retryDelaysMs[1], retryDelaysMs[2]};
    struct Restore {
        const int* usual;
        ~Restore() { std::copy(usual, usual + 3, retryDelaysMs); }
    } restore{usual};
    std::fill(std::begin(retryDelaysMs), std::end(retryDelaysMs), 10);
    for (const EndlessAnswer& c : kEndlessAnswers) {
        SCOPED_TRACE(c.what);
        store->newChat();
        svc.clearRequests();
        svc.on("POST", "/api/messages", c.answer);
        sendText("Hi");
        ASSERT_TRUE(waitForIdle());
        EXPECT_EQ(store->error(), std::optional<QString>("Ответ сервиса не удалось прочитать."));
        const Message& m = store->messages().last();
        EXPECT_FALSE(m.streaming);
        EXPECT_EQ(m.failed, !c.textFirst);
        EXPECT_EQ(m.text.startsWith("endless endless"), c.textFirst);
        EXPECT_EQ(messageRequests().size(), c.textFirst ? 1 : 4);
        EXPECT_TRUE(waitUntil([&] { return svc.endlessWriting() == 0; }));
    }
}

// Long before the bound ends it, the user does: «Стоп», or leaving the chat,
// closes the connection of an answer that never ends, quietly, and nothing
// is tried again.
TEST_F(ChatAnswer, StopOrLeavingDuringAnEndlessAnswerClosesItsConnection) {
    LongestBodyGuard bound(API::longestBody);
    for (const EndlessAnswer& c : kEndlessAnswers) {
        for (const bool leave : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (leave ? ", left" : ", stopped"));
            store->newChat();
            svc.clearRequests();
            svc.on("POST", "/api/messages", c.answer);
            sendText("Hi");
            const qint64 before = svc.bytesSent();
            // Half a megabyte is well under way; more only makes the answer's
            // text grow (each event appends to it), which the sanitizer stage
            // pays for dearly.
            ASSERT_TRUE(waitUntil([&] { return svc.bytesSent() - before > (512 << 10); }));
            ASSERT_TRUE(store->running());
            if (leave)
                store->newChat();
            else
                store->stop();
            ASSERT_TRUE(waitForIdle());
            EXPECT_TRUE(waitUntil([&] { return svc.endlessWriting() == 0; }));
            EXPECT_FALSE(store->error());
            EXPECT_EQ(messageRequests().size(), 1);
        }
    }
}
