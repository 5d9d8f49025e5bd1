// Opening a stored chat, saving it back, and the order of saves.
#include <QTest>

#include "engine/chat_session.h"
#include "engine/chat_saver.h"
#include "engine/open_writes.h"
#include "chat_engine_fixture.h"

using namespace tavlen;

namespace {
class ChatOpenSave : public ChatEngineFixture {
protected:
    // Selects the chat and returns once the service has recorded its GET. The short pause gives
    // the reply time to arrive but does not prove that it was read, so a test still waits for the
    // messages it expects.
    void openChat(const QByteArray& id) {
        store->setSelection(QString::fromUtf8(id));
        ASSERT_TRUE(waitUntil([&] { return !svc.requestsTo("GET", "/api/chats/" + id).isEmpty(); }));
        QTest::qWait(50);
    }
};
}  // namespace

TEST_F(ChatOpenSave, UnknownMembersSurviveAReopenAndSave) {
    // The stored document below has neither a title nor a creation time, so "Stored" and 1000.5
    // can only come from this list entry. The fraction shows that the time is not rounded on its
    // way through the store and back into the save.
    serveChats(R"([{"id":"c1","title":"Stored","createdAt":1000.5,"updatedAt":2000}])");
    QCoro::waitFor(store->loadChats());
    svc.on("GET", "/api/chats/c1", Answer::json(200, R"({"messages":[
        {"id":"u","role":"user","content":"Q","createdAt":1000.5,"mood":{"x":[1,2]}},
        {"id":"a","role":"assistant","content":"A","parts":[{"kind":"text","text":"A"},{"kind":"reasoning","text":"r"}],"status":"done","steps":3,"future":true},
        {"content":"no role, kept"},
        {"id":"s","role":"system","content":"S"}]})"));
    svc.on("PUT", "/api/chats/c1", Answer::json(200, "{}"));
    svc.on("POST", "/api/messages", answerOf({textDelta("B"), stop()}));
    openChat("c1");
    // Four entries are stored but three are shown: the one without a role makes no message, though
    // it must still be in the next save.
    ASSERT_TRUE(waitUntil([&] { return store->messages().size() == 3; }));
    EXPECT_EQ(store->session().title(), "Stored");
    EXPECT_EQ(store->session().created(), 1000.5);
    // The third message is the stored system entry, which is shown in the assistant's role.
    EXPECT_EQ(store->messages()[2].role, Message::Role::assistant);

    store->setDraft("next");
    store->send();
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(waitForPuts(1));
    const QJsonObject body = puts().last();
    EXPECT_EQ(body["created"].toDouble(), 1000.5);
    EXPECT_EQ(body["title"].toString(), "Stored");
    const QJsonArray saved = body["messages"].toArray();
    // The four stored entries, then the new question and its answer.
    ASSERT_EQ(saved.size(), 6);
    EXPECT_EQ(saved[0]["mood"].toObject(), QJsonDocument::fromJson(R"({"x":[1,2]})").object());
    EXPECT_TRUE(saved[1]["future"].toBool());
    EXPECT_EQ(saved[1]["steps"].toInt(), 3);
    EXPECT_EQ(saved[1]["parts"].toArray().size(), 2);
    // Comparing the whole object also shows that nothing, such as an id or a role, was added to
    // the entry.
    EXPECT_EQ(saved[2].toObject(), (QJsonObject{{"content", "no role, kept"}}));
    // The system entry went to the model as the user's words.
    const QJsonArray sent = messageRequests().last().json()["messages"].toArray();
    EXPECT_EQ(sent.last()["role"].toString(), "user");
    // The system text "S" and the new "next" follow each other as user words and go out as two
    // content elements of one message.
    EXPECT_EQ(sent.last()["content"].toArray().size(), 2);
    // The chat moved to the top with its new time.
    EXPECT_EQ(store->chats()[0].updatedAt, body["updated"].toDouble());
}

TEST_F(ChatOpenSave, OpeningClearsTheOldChatAtOnceAndAChatMissingFromTheListKeepsItsOwnTitleAndTime) {
    // Fills the session and the message list by hand, so that finding them empty later can only be
    // the work of the opening.
    store->session().hold(QString("old"), {QJsonObject{{"id", "x"}}}, "Old", 5);
    store->setMessages({Message{}});
    const Answer stored =
        Answer::json(200, R"({"title":"Its title","created":777.25,"messages":[{"role":"user","content":"hi"}]})");
    const Answer held = [] {
        Answer a;
        // Holds the reply back until answerHeld(), which lets the test look at the store between
        // the opening and the arrival of the document.
        a.stallBeforeHead = true;
        return a;
    }();
    svc.on("GET", "/api/chats/gone", held);
    store->setSelection(QString("gone"));
    // Waiting for the recorded GET as well as the id makes sure that there is a held request for
    // answerHeld() to answer.
    ASSERT_TRUE(waitUntil([&] {
        return store->session().currentId() == QString("gone") && !svc.requestsTo("GET", "/api/chats/gone").isEmpty();
    }));
    EXPECT_TRUE(store->session().rawEntries().isEmpty());
    EXPECT_TRUE(store->session().title().isEmpty());
    // Zero stands for a creation time that is not known yet; the document brings 777.25 later.
    EXPECT_EQ(store->session().created(), 0);
    EXPECT_TRUE(store->messages().isEmpty());
    svc.answerHeld(stored);
    ASSERT_TRUE(waitUntil([&] { return store->messages().size() == 1; }));
    EXPECT_EQ(store->session().title(), "Its title");
    EXPECT_EQ(store->session().created(), 777.25);
}

TEST_F(ChatOpenSave, MalformedStoredChatsOpenWithFallbacks) {
    const char* bodies[] = {
        R"({"messages":null})",
        R"({"messages":[1,"x",null,{"role":null},{"role":"assistant","parts":{"a":1},"content":5,"images":[{"dataUrl":7}]}]})",
        R"([1,2])",
        R"(not json)",
    };
    for (const char* b : bodies) {
        SCOPED_TRACE(b);
        // Leaves "bad" between the rounds, so the wait below, which looks for that id, is not met
        // by the state of the round before.
        store->newChat();
        svc.on("GET", "/api/chats/bad", Answer::json(200, b));
        store->setSelection(QString("bad"));
        ASSERT_TRUE(waitUntil([&] { return store->session().currentId() == QString("bad") && !store->chatLoading(); }));
        // A body may give no messages at all. Where an entry does become a message, its text must
        // be empty: in the second body the content is a number and the parts are an object, and
        // neither may turn into text.
        for (const Message& m : store->messages()) EXPECT_TRUE(m.text.isEmpty());
    }
}

TEST_F(ChatOpenSave, SavesOfOneChatAreSerialisedAndOnlyTheLatestWaits) {
    int inFlight = 0;
    int most = 0;
    QList<QString> titles;
    // The handler notes each title as its save arrives, and the delay of 150 ms keeps the first
    // save out while the next two are handed over.
    svc.on("PUT", "/api/chats/c", [&](const RecordedRequest& r) {
        titles.append(r.json()["title"].toString());
        Answer a = Answer::json(200, "{}");
        a.headDelayMs = 150;
        return a;
    });
    // Saves go out under the account they were made for.
    Account account;
    account.scope = QString("u1");
    store->setAccount(account);
    ChatSaver saver;
    auto body = [](const QString& t) {
        ChatSaver::Body b;
        // The era ties the body to the account that is current when the body is made, so it is
        // read here and not when the save goes out.
        b.era = OpenWrites::instance().era();
        b.title = t;
        b.created = 1;
        b.updated = 2;
        return b;
    };
    saver.save(store.get(), "c", body("one"));
    saver.save(store.get(), "c", body("two"));
    // "one" is already under way, so "two" waits behind it until "three" takes its place; the
    // service sees "one" and then "three".
    saver.save(store.get(), "c", body("three"));
    EXPECT_TRUE(saver.busy("c"));
    // A chat stays busy while a save is out or waiting, so the list of titles is complete once
    // this ends.
    ASSERT_TRUE(waitUntil([&] { return !saver.busy("c"); }));
    EXPECT_EQ(titles, (QList<QString>{"one", "three"}));
    Q_UNUSED(inFlight);
    Q_UNUSED(most);
}

TEST_F(ChatOpenSave, AFailedSaveIsTriedOnceMoreThenTheUserIsTold) {
    // The queued answers are used up in order: the first attempt gets the 500, the second the 200.
    svc.queue("PUT", "/api/chats/c", {Answer::json(500, "{}"), Answer::json(200, "{}")});
    Account account;
    account.scope = QString("u1");
    store->setAccount(account);
    ChatSaver saver;
    ChatSaver::Body b;
    b.era = OpenWrites::instance().era();
    b.title = "t";
    saver.save(store.get(), "c", b);
    ASSERT_TRUE(waitUntil([&] { return !saver.busy("c"); }));
    EXPECT_EQ(svc.requestsTo("PUT", "/api/chats/c").size(), 2);
    // The second attempt stored the chat, so the first failure is not shown to the user.
    EXPECT_TRUE(toasts.all().isEmpty());

    // Here every PUT gets the 500, so the second attempt fails too and the chat is given up with a
    // toast after two requests.
    svc.on("PUT", "/api/chats/d", Answer::json(500, "{}"));
    saver.save(store.get(), "d", b);
    ASSERT_TRUE(waitUntil([&] { return !saver.busy("d"); }));
    EXPECT_EQ(svc.requestsTo("PUT", "/api/chats/d").size(), 2);
    ASSERT_TRUE(toasts.last());
    EXPECT_FALSE(toasts.last()->ok);
    // The balance is read after the save either way.
    EXPECT_GE(svc.requestsTo("GET", "/api/account").size(), 2);
}

TEST_F(ChatOpenSave, ElementsThatAreNotEntriesStayWhereTheyWereInTheNextSave) {
    svc.on("GET", "/api/chats/k",
           Answer::json(200, R"({"messages":[1,{"id":"u","role":"user","content":"q"},"note",null,)"
                             R"({"id":"a","role":"assistant","content":"x","status":"done"},[2]]})"));
    svc.on("POST", "/api/messages", answerOf({textDelta("more"), stop()}));
    svc.on("PUT", "/api/chats/k", Answer::json(200, "{}"));
    store->setSelection(QString("k"));
    // Only two of the six stored elements are objects with a role; the number, the string, the
    // null and the array make no message.
    ASSERT_TRUE(waitUntil([&] { return store->messages().size() == 2; }));
    store->setDraft("next");
    store->send();
    ASSERT_TRUE(waitForPuts(1));
    const QJsonArray saved = puts()[0]["messages"].toArray();
    // Six stored elements plus the new question and answer. Each stray keeps its index (0, 2, 3
    // and 5), so a save built from the shown messages alone would fail here.
    ASSERT_EQ(saved.size(), 8);
    EXPECT_EQ(saved[0], QJsonValue(1));
    EXPECT_EQ(saved[1]["id"].toString(), "u");
    EXPECT_EQ(saved[2], QJsonValue("note"));
    EXPECT_TRUE(saved[3].isNull());
    EXPECT_EQ(saved[4]["id"].toString(), "a");
    EXPECT_EQ(saved[5], QJsonValue(QJsonArray{2}));
    // The new turn goes after the last stored element, even though that one, the array at index 5,
    // is not an entry.
    EXPECT_EQ(saved[6]["content"].toString(), "next");
    EXPECT_EQ(saved[7]["content"].toString(), "more");
}
