// A turn still running when the user goes elsewhere: opening another chat,
// a new chat or deleting the chat stops it as «Стоп» does, and the question
// with what came of the answer is saved to the chat it belongs to, whatever
// chat is open by then; the chat now open shows nothing of it.
#include <QSemaphore>
#include <QTest>

#include "engine/chat_session.h"
#include "chat_engine_fixture.h"

using namespace tavlen;

namespace {

class TurnLeft : public ChatEngineFixture {};

enum class Kind { answer, answerAwaitingMemory, agent, agentInTool, picture };
enum class Way { anotherChat, newChat, deletion, anotherChatThenBackWhileSaveHeld };

struct TurnCase {
    const char* name;
    Kind kind;
    // The stored answer: its text and status once the turn was stopped.
    const char* content;
    const char* status;
};
const TurnCase kTurns[] = {
    {"a streamed answer", Kind::answer, "part", "done"},
    {"an answer still waiting for the memory", Kind::answerAwaitingMemory, "", "done"},
    {"an agent turn", Kind::agent, "part", "done"},
    // «Стоп» lets a tool already running end: the turn closes once its reply
    // comes, held here until the user has gone elsewhere.
    {"an agent turn whose tool waits for its reply", Kind::agentInTool, "part", "done"},
    {"a picture", Kind::picture, "", "error"},
};
const struct {
    const char* name;
    Way way;
} kWays[] = {
    {"another chat opened", Way::anotherChat},
    {"a new chat", Way::newChat},
    {"the chat deleted", Way::deletion},
    {"another chat, then the first again while its save is held", Way::anotherChatThenBackWhileSaveHeld},
};

QString joined(const QList<Message>& list) {
    QStringList out;
    for (const Message& m : list) out << m.text;
    return out.join(" | ");
}

}  // namespace

TEST_F(TurnLeft, ARunningTurnIsStoppedAndSavedToItsOwnChat) {
    svc.on("GET", "/api/chats/other", Answer::json(200, R"({"messages":[{"id":"x","role":"user","content":"old"}]})"));
    Answer held = Answer::json(200, "{}");
    held.stallBeforeHead = true;
    int round = 0;
    for (const TurnCase& turn : kTurns)
        for (const auto& way : kWays) {
            SCOPED_TRACE(std::string(turn.name) + ", " + way.name);
            // A file of its own each time: the workspace keeps what it read.
            const QString file = QString("f%1.md").arg(++round);
            const QByteArray toolRead = "/api/github/api/repos/acme/site/contents/" + file.toUtf8();
            store->newChat();
            store->workspace().setRepo(std::nullopt);
            svc.clearRequests();
            svc.on("GET", "/api/memory", Answer::json(200, R"({"text":""})"));
            Answer part = answerOf({textDelta("part")});
            part.stallAfterChunk = 0;
            svc.on("POST", "/api/messages", part);
            switch (turn.kind) {
                case Kind::answer:
                    break;
                case Kind::answerAwaitingMemory:
                    svc.on("GET", "/api/memory", held);
                    break;
                case Kind::agentInTool:
                    svc.on("POST", "/api/messages",
                           answerOf({textDelta("part"), toolStart(1, "c1", "read_file"),
                                     toolInput(1, R"({"path":")" + file + R"("})"), stop("tool_use")}));
                    svc.on("GET", toolRead, held);
                    [[fallthrough]];
                case Kind::agent:
                    store->workspace().setRepo(RepoSel{"acme", "site", "main", "main"});
                    store->workspace().setPaths({file});
                    break;
                case Kind::picture:
                    svc.on("POST", "/api/photo/edit", held);
                    break;
            }
            if (turn.kind == Kind::picture) {
                store->makePicture("a cat", std::nullopt, true);
                acceptSaves();
            } else {
                sendText("question");
            }
            const QString question = turn.kind == Kind::picture ? "a cat" : "question";
            const QString chat = *store->session().currentId();
            const QByteArray path = "/api/chats/" + chat.toUtf8();
            if (way.way == Way::anotherChatThenBackWhileSaveHeld) svc.on("PUT", path, held);
            svc.on("DELETE", path, Answer::empty(204));
            // The turn is under way: its text has come, or its request waits.
            ASSERT_TRUE(waitUntil([&] {
                switch (turn.kind) {
                    case Kind::answer:
                    case Kind::agent:
                        return store->messages().last().text == "part";
                    case Kind::answerAwaitingMemory:
                        return !svc.requestsTo("GET", "/api/memory").isEmpty();
                    case Kind::agentInTool:
                        return !svc.requestsTo("GET", toolRead).isEmpty();
                    case Kind::picture:
                        return !svc.requestsTo("POST", "/api/photo/edit").isEmpty();
                }
                return false;
            }));
            ASSERT_TRUE(store->running());
            // The held tool's reply comes after the user went elsewhere; the
            // turn closes only then.
            const auto toolAnswers = [&] {
                if (turn.kind != Kind::agentInTool) return;
                EXPECT_TRUE(store->running()) << "closed before its tool ended";
                svc.answerHeld(Answer::text(200, "# Site"));
            };

            switch (way.way) {
                case Way::anotherChat:
                    store->openChat("other");
                    ASSERT_TRUE(waitUntil([&] { return !store->chatLoading() && store->messages().size() == 1; }));
                    toolAnswers();
                    break;
                case Way::newChat:
                    store->newChat();
                    toolAnswers();
                    break;
                case Way::deletion:
                    store->deleteChat(chat);
                    toolAnswers();
                    ASSERT_TRUE(waitUntil([&] { return !svc.requestsTo("DELETE", path).isEmpty(); }));
                    ASSERT_TRUE(waitUntil([&] { return !store->session().currentId(); }));
                    break;
                case Way::anotherChatThenBackWhileSaveHeld:
                    store->openChat("other");
                    ASSERT_TRUE(waitUntil([&] { return !store->chatLoading() && store->messages().size() == 1; }));
                    if (turn.kind == Kind::agentInTool) {
                        // Opened again while its turn still closes: it waits
                        // for that turn's save, showing nothing meanwhile.
                        store->openChat(chat);
                        ASSERT_TRUE(waitUntil([&] { return store->session().currentId() == chat; }));
                        EXPECT_TRUE(store->chatLoading());
                        EXPECT_TRUE(store->messages().isEmpty());
                        toolAnswers();
                    }
                    break;
            }
            ASSERT_TRUE(waitForIdle());
            ASSERT_TRUE(waitUntil([&] { return !svc.requestsTo("PUT", path).isEmpty(); })) << "the turn was not saved";

            // The saved chat holds the question and what came of the answer.
            const QList<RecordedRequest> saves = svc.requestsTo("PUT", path);
            ASSERT_EQ(saves.size(), 1);
            const QJsonArray saved = saves[0].json()["messages"].toArray();
            ASSERT_EQ(saved.size(), 2);
            EXPECT_EQ(saved[0]["content"].toString(), question);
            EXPECT_EQ(saved[1]["content"].toString(), turn.content);
            EXPECT_EQ(saved[1]["status"].toString(), turn.status);
            EXPECT_EQ(svc.requestsTo("POST", "/api/messages").size(),
                      turn.kind == Kind::answerAwaitingMemory || turn.kind == Kind::picture ? 0 : 1);
            EXPECT_FALSE(store->error());

            // What is open shows its own content only.
            switch (way.way) {
                case Way::anotherChat:
                    EXPECT_EQ(joined(store->messages()).toStdString(), "old");
                    EXPECT_EQ(store->session().currentId(), QString("other"));
                    EXPECT_EQ(store->chats().value(0).id, chat) << "the chat saved goes to the top";
                    break;
                case Way::newChat:
                    EXPECT_TRUE(store->messages().isEmpty());
                    EXPECT_FALSE(store->session().currentId());
                    break;
                case Way::deletion: {
                    // The save went before the deletion, which is the service's last word.
                    QStringList order;
                    for (const RecordedRequest& r : svc.requests())
                        if (r.pathOnly() == path) order << QString::fromLatin1(r.method);
                    EXPECT_EQ(order.join(", ").toStdString(), "PUT, DELETE");
                    EXPECT_TRUE(store->messages().isEmpty());
                    for (const ChatMeta& c : store->chats()) EXPECT_NE(c.id, chat);
                    break;
                }
                case Way::anotherChatThenBackWhileSaveHeld: {
                    // Opened again while its save is out: from that save, not from a read.
                    if (turn.kind != Kind::agentInTool) store->openChat(chat);
                    ASSERT_TRUE(waitUntil([&] { return !store->chatLoading() && store->messages().size() == 2; }));
                    EXPECT_EQ(joined(store->messages()), question + " | " + turn.content);
                    EXPECT_TRUE(svc.requestsTo("GET", path).isEmpty());
                    ASSERT_TRUE(store->session().saving(chat));
                    svc.answerHeld(Answer::json(200, "{}"));
                    EXPECT_TRUE(waitUntil([&] { return !store->session().saving(chat); }));
                    break;
                }
            }
            // A memory request still held goes now, and is taken by no one.
            if (turn.kind == Kind::answerAwaitingMemory) svc.answerHeld(Answer::json(200, R"({"text":""})"));
            EXPECT_TRUE(waitUntil([&] { return svc.stalledConnections() == 0; }));
            ASSERT_FALSE(HasFatalFailure());
        }
}

// A long answer's stored entry is made aside; until it is in its chat the
// turn still runs, so whatever the user does meanwhile neither loses the
// answer nor builds the next request or save without it.
TEST_F(TurnLeft, ALongAnswerClosingAsideIsSavedWholeWhateverComesMeanwhile) {
    enum class Meanwhile { nothing, anotherChat, newChat, deletion, send };
    const struct {
        const char* name;
        Meanwhile way;
    } kMeanwhile[] = {
        {"nothing", Meanwhile::nothing},
        {"another chat opened", Meanwhile::anotherChat},
        {"a new chat", Meanwhile::newChat},
        {"the chat deleted", Meanwhile::deletion},
        {"the next message sent", Meanwhile::send},
    };
    svc.on("GET", "/api/chats/other", Answer::json(200, R"({"messages":[{"id":"x","role":"user","content":"old"}]})"));
    // Past the length made aside, and not Latin-1: both stored forms.
    const QString longText = QString("слово word ").repeated(12000);
    QSemaphore made;
    ChatSession::beforeEntryMadeForTests = [&made] { made.acquire(); };
    struct Unhook {
        ~Unhook() { ChatSession::beforeEntryMadeForTests = nullptr; }
    } unhook;
    for (const auto& way : kMeanwhile) {
        SCOPED_TRACE(way.name);
        store->newChat();
        svc.clearRequests();
        svc.on("POST", "/api/messages", answerOf({textDelta(longText), stop()}));
        sendText("question");
        const QString chat = *store->session().currentId();
        const QByteArray path = "/api/chats/" + chat.toUtf8();
        svc.on("DELETE", path, Answer::empty(204));
        // The answer shows whole and stopped while its entry is still made.
        ASSERT_TRUE(waitUntil([&] {
            return !store->messages().isEmpty() && store->messages().last().text == longText &&
                   !store->messages().last().streaming;
        }));
        ASSERT_TRUE(store->running());
        switch (way.way) {
            case Meanwhile::nothing:
                break;
            case Meanwhile::anotherChat:
                store->openChat("other");
                ASSERT_TRUE(waitUntil([&] { return !store->chatLoading() && store->messages().size() == 1; }));
                break;
            case Meanwhile::newChat:
                store->newChat();
                break;
            case Meanwhile::deletion:
                store->deleteChat(chat);
                break;
            case Meanwhile::send:
                // Refused while the turn closes: the draft stays for later.
                store->setDraft("next");
                store->send();
                EXPECT_EQ(store->draft(), QString("next"));
                break;
        }
        EXPECT_TRUE(svc.requestsTo("PUT", path).isEmpty()) << "saved before its answer was in it";
        made.release();
        ASSERT_TRUE(waitForIdle());
        ASSERT_TRUE(waitUntil([&] { return !svc.requestsTo("PUT", path).isEmpty(); })) << "the turn was not saved";
        const QJsonArray saved = svc.requestsTo("PUT", path).first().json()["messages"].toArray();
        ASSERT_EQ(saved.size(), 2);
        EXPECT_EQ(saved[1]["content"].toString(), longText);
        EXPECT_EQ(saved[1]["parts"][0]["text"].toString(), longText);
        EXPECT_EQ(saved[1]["status"].toString(), QString("done"));
        switch (way.way) {
            case Meanwhile::anotherChat:
                EXPECT_EQ(joined(store->messages()).toStdString(), "old");
                break;
            case Meanwhile::deletion:
                ASSERT_TRUE(waitUntil([&] { return !svc.requestsTo("DELETE", path).isEmpty(); }));
                break;
            case Meanwhile::send: {
                // Sent once the turn closed: the history carries the answer whole.
                store->send();
                ASSERT_TRUE(waitUntil([&] { return messageRequests().size() == 2; }));
                const QJsonArray history = messageRequests().last().json()["messages"].toArray();
                ASSERT_GE(history.size(), 3);
                EXPECT_EQ(history[1]["content"][0]["text"].toString(), longText);
                made.release();
                ASSERT_TRUE(waitForIdle());
                break;
            }
            default:
                break;
        }
        ASSERT_FALSE(HasFatalFailure());
    }
}
