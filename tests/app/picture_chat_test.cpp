// Picture making in the studio and inside a chat, against the service double.
#include <QTest>

#include "engine/chat_document.h"
#include "engine/chat_session.h"
#include "chat_engine_fixture.h"

using namespace tavlen;

namespace {
// Holds the two steps the chat tests share: servePicture scripts the answer of the edit route, and
// makeInChat starts a turn that will use it. The order matters, since a turn started before the
// answer is scripted would meet a service that does not know the route.
class PictureChat : public ChatEngineFixture {
protected:
    // The reply carries one image as Base64 text, the only way raw bytes fit into JSON. The bytes
    // merely begin like a PNG, so a test may compare ids and texts but not decode the picture. A
    // delay above zero holds the reply back, which leaves time to act while the request is still
    // out.
    void servePicture(int delayMs = 0) {
        Answer a = Answer::json(
            200,
            QJsonObject{
                {"images", QJsonArray{QJsonObject{{"data", QString::fromLatin1(QByteArray("\x89PNG-bytes").toBase64())},
                                                  {"media_type", "image/png"}}}},
                {"charged", 3}});
        a.headDelayMs = delayMs;
        svc.on("POST", "/api/photo/edit", a);
    }
    // Saves are accepted only once a chat exists: makePicture sets the chat id before it returns
    // when the turn starts, and leaves it empty when it refuses the prompt.
    void makeInChat(const QString& prompt) {
        store->makePicture(prompt, QString("1:1"), true);
        if (store->session().currentId()) acceptSaves();
    }
};
}  // namespace

TEST_F(PictureChat, ChatPictureIsStoredShownAndSavedWithItsId) {
    store->library().use(QString("u1"));
    servePicture();
    // The prompt is trimmed for both uses but its line end is treated differently: the title gets
    // "a red fox" on one line, while the request keeps "a red\nfox" as typed.
    makeInChat("  a red\nfox  ");
    ASSERT_TRUE(store->running());
    EXPECT_EQ(store->session().title(), "a red fox");
    // Both messages exist before the service has answered: the user's prompt, and an empty place
    // for the answer that counts as streaming until the turn ends.
    ASSERT_EQ(store->messages().size(), 2);
    EXPECT_TRUE(store->messages()[1].streaming);
    ASSERT_TRUE(waitForIdle());
    // The end of the turn and the arrival of the save are separate events, and puts().last() below
    // needs at least one recorded save.
    ASSERT_TRUE(waitForPuts(1));

    const auto req = svc.requestsTo("POST", "/api/photo/edit");
    ASSERT_EQ(req.size(), 1);
    EXPECT_EQ(req[0].json()["prompt"].toString(), "a red\nfox");
    EXPECT_EQ(req[0].json()["aspect"].toString(), "1:1");

    ASSERT_EQ(store->library().items().size(), 1);
    const Picture pic = store->library().items()[0];
    EXPECT_EQ(pic.chatId, store->session().currentId());
    EXPECT_EQ(pic.chatTitle, QString("a red fox"));
    const Message& m = store->messages()[1];
    EXPECT_EQ(m.text, "Готово. Картинка сохранена в Библиотеке.");
    EXPECT_EQ(m.image, pic.id);
    EXPECT_FALSE(m.failed);
    EXPECT_FALSE(m.model);

    const QJsonArray saved = puts().last()["messages"].toArray();
    ASSERT_EQ(saved.size(), 2);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing the
    // whole list also proves that the user's entry gained no picture or status key.
    EXPECT_EQ(saved[0].toObject().keys(), (QStringList{"content", "createdAt", "id", "role"}));
    EXPECT_EQ(saved[1]["appImage"].toString(), pic.id);
    EXPECT_FALSE(saved[1].toObject().contains("model"));
    EXPECT_EQ(saved[1]["status"].toString(), "done");
    EXPECT_EQ(saved[1]["content"].toString(), "Готово. Картинка сохранена в Библиотеке.");

    // Reopened, the answer shows the picture again.
    const auto shown = ChatDocument::display(saved[1].toObject());
    EXPECT_EQ(shown->image, pic.id);
}

// A picture that came but could not be kept fails the turn: the message is
// failed, the error line says why, and the stored entry is the same failed
// turn (the window's test reopens it).
TEST_F(PictureChat, APictureTheLibraryCannotKeepFailsTheTurnAndIsStoredFailed) {
    servePicture();  // the library is off: no folder
    makeInChat("cat");
    ASSERT_TRUE(waitForIdle());
    ASSERT_TRUE(waitForPuts(1));
    const Message seen = store->messages()[1];
    EXPECT_TRUE(seen.failed);
    EXPECT_FALSE(seen.image);
    EXPECT_TRUE(seen.text.isEmpty());
    ASSERT_TRUE(store->error());
    // Only a fragment is compared, so the reason given around it may change its wording freely.
    EXPECT_TRUE(store->error()->contains("не сохранена")) << store->error()->toStdString();
    const QJsonObject entry = puts().last()["messages"][1].toObject();
    EXPECT_EQ(entry["status"].toString(), "error");
    EXPECT_EQ(entry["content"].toString(), "");
    EXPECT_FALSE(entry.contains("appImage"));
    const std::optional<Message> read = ChatDocument::display(entry);
    ASSERT_TRUE(read);
    // The stored entry is read back and compared with the message on screen, so a reopened chat
    // cannot show the failed turn differently.
    EXPECT_EQ(read->failed, seen.failed);
    EXPECT_EQ(read->text, seen.text);
}

TEST_F(PictureChat, AFailedRequestShowsTheErrorAndSignsOutWhenUnauthorized) {
    svc.on("POST", "/api/photo/edit", Answer::json(401, "{}"));
    // Signed in is set by hand first, so that the signed-out phase at the end can only come from
    // the 401.
    store->setPhase(Store::Phase::signedIn);
    makeInChat("cat");
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(store->error());
    EXPECT_EQ(store->phase(), Store::Phase::signedOut);
    EXPECT_TRUE(store->messages()[1].failed);
}

TEST_F(PictureChat, NothingHappensForABlankPromptOrWhileATurnRuns) {
    bool called = false;
    // The third argument picks the path: false is the studio with a callback, true is the chat.
    // Both refuse a prompt that is empty once trimmed, and the studio does so without calling
    // back.
    store->makePicture(" \n ", std::nullopt, false, [&](auto, auto) { called = true; });
    store->makePicture(" \n ", std::nullopt, true);
    EXPECT_FALSE(store->session().currentId());
    // The flag alone stands for a running turn here; no request is behind it.
    store->setRunning(true);
    store->makePicture("cat", std::nullopt, true);
    EXPECT_FALSE(store->session().currentId());
    EXPECT_TRUE(store->messages().isEmpty());
    // A request or callback could still be queued, so the event loop runs for a moment before
    // their absence is checked.
    QTest::qWait(50);
    EXPECT_FALSE(called);
    EXPECT_TRUE(svc.requests().isEmpty());
}

TEST_F(PictureChat, StudioPictureGoesToTheLibraryAndRefreshesTheBalance) {
    store->library().use(QString("u1"));
    servePicture();
    std::optional<Picture> got;
    // Starts with a value, so that an empty message afterwards proves the callback passed none.
    std::optional<QString> message = QString("unset");
    int calls = 0;
    store->makePicture(" fox ", std::nullopt, false, [&](std::optional<Picture> p, std::optional<QString> m) {
        got = p;
        message = m;
        ++calls;
    });
    // A studio picture does not occupy the chat's turn.
    EXPECT_FALSE(store->running());
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    ASSERT_TRUE(got);
    EXPECT_FALSE(message);
    EXPECT_EQ(got->prompt, "fox");
    EXPECT_FALSE(got->chatId);
    // With no aspect chosen the key is left out of the request altogether.
    EXPECT_FALSE(svc.requestsTo("POST", "/api/photo/edit")[0].json().contains("aspect"));
    EXPECT_TRUE(waitUntil([&] { return !svc.requestsTo("GET", "/api/account").isEmpty(); }));
    EXPECT_TRUE(store->messages().isEmpty());

    // Unauthorized: no picture, the error text, signed out.
    svc.on("POST", "/api/photo/edit", Answer::json(401, "{}"));
    // The count must go back to zero or the next wait would end at once on the first call. The
    // first picture is still in got, so finding it empty later proves the second callback cleared
    // it.
    calls = 0;
    store->makePicture("fox", std::nullopt, false, [&](std::optional<Picture> p, std::optional<QString> m) {
        got = p;
        message = m;
        ++calls;
    });
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_FALSE(got);
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->isEmpty());
    EXPECT_EQ(store->phase(), Store::Phase::signedOut);
}

TEST_F(PictureChat, StopEndsThePictureRequestAndNothingIsStored) {
    store->library().use(QString("u1"));
    servePicture(500);
    makeInChat("cat");
    // Stopping only after the request has arrived makes this a test of a request in flight, not of
    // one that never left.
    ASSERT_TRUE(svc.waitForRequests(1));
    store->stop();
    ASSERT_TRUE(waitForIdle());
    // Long after the picture would have come, the library is still empty.
    QTest::qWait(900);
    EXPECT_TRUE(store->library().items().isEmpty());
    // Stopping keeps the prompt and the answer's place in the chat; only the picture is missing.
    ASSERT_EQ(store->messages().size(), 2);
    EXPECT_FALSE(store->messages()[1].image);
}
