// A picture turn in the window, against the service double: a picture that
// came but could not be written to the library shows as a failed turn, and
// the chat, left and opened again from what the service keeps, shows the
// same row.
#include <QFile>
#include <QJsonArray>
#include <QTest>

#include "chat/message_row.h"
#include "chat/transcript.h"
#include "engine/chat_session.h"
#include "service/paths.h"
#include "shell/chats_list.h"
#include "shell/new_chat_button.h"
#include "shell/shell_fixture.h"
#include "support/real_input.h"
#include "window/app_root.h"

using namespace tavlen;

namespace {

class PictureTurnView : public ShellFixture {
protected:
    // What the user sees of the answer's row: its kind, its size and its pixels.
    struct Seen {
        MessageRow::Content content;
        bool picture;
        bool retry;
        QImage pixels;
    };
    static std::optional<Seen> seen(Transcript* t, const QString& id) {
        MessageRow* row = t->row(id);
        if (!row) return std::nullopt;
        const QRect r(int(t->columnLeft()), int(t->rowTop(id) - t->scrollTop()), int(t->columnWidth()),
                      int(std::ceil(row->height())));
        return Seen{row->content(), row->pictureShown(), row->cardRetryShown(), t->viewport()->grab(r).toImage()};
    }
};

}  // namespace

TEST_F(PictureTurnView, APictureTheLibraryCouldNotKeepReopensAsTheFailedTurnItShowed) {
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":100,"scope":"7"})")));
    svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"data":[]})")));
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":""})")));
    svc.on("POST", "/api/photo/edit",
           Answer::json(200, QJsonObject{{"images", QJsonArray{QJsonObject{
                                                        {"data", QString::fromLatin1(QByteArray("\x89PNG").toBase64())},
                                                        {"media_type", "image/png"}}}}}));
    // The service keeps the last saved document of the chat.
    QByteArray kept;
    svc.onPrefix("PUT", "/api/chats/", [&](const RecordedRequest& r) {
        kept = r.body;
        return Answer::json(200, "{}");
    });
    svc.onPrefix("GET", "/api/chats/", [&](const RecordedRequest&) { return Answer::json(200, kept); });
    // The account's picture folder cannot be made: a file stands in its place.
    QDir().mkpath(Paths::dataDir() + "/library");
    QFile blocker(Paths::dataDir() + "/library/7");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QCoro::waitFor(store->start());
    ASSERT_EQ(store->phase(), Store::Phase::signedIn);
    AppRoot root(*store);
    root.resize(1180, 780);
    root.show();
    settle();

    // The chat form of a picture has no control of its own in the window;
    // the store's operation starts it as the chat would.
    store->makePicture(QStringLiteral("cat"), QStringLiteral("1:1"), true);
    ASSERT_TRUE(settleUntil([&] { return !store->running() && !kept.isEmpty(); }));
    ASSERT_EQ(store->messages().size(), 2);
    const QString chat = *store->session().currentId();
    const QString answer = store->messages()[1].id;
    ASSERT_TRUE(store->error());
    EXPECT_TRUE(store->error()->contains("не сохранена"));
    auto* transcript = root.findChild<Transcript*>();
    ASSERT_TRUE(transcript);
    const std::optional<Seen> live = seen(transcript, answer);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->content, MessageRow::Content::failure);
    EXPECT_FALSE(live->picture);
    EXPECT_TRUE(live->retry);
    live->pixels.save(shotPath("picture-turn-unsaved-live"));

    // Leave the chat, then open it again from the chats list.
    auto* newChat = root.findChild<NewChatButton*>();
    ASSERT_TRUE(newChat);
    RealInput::click(newChat);
    ASSERT_TRUE(settleUntil([&] { return store->messages().isEmpty(); }));
    auto* list = root.findChild<ChatsList*>();
    ASSERT_TRUE(list && list->isVisible());
    RealInput::click(list, list->rowRect(0).center().toPoint());
    ASSERT_TRUE(settleUntil([&] { return store->messages().size() == 2 && transcript->row(answer); }));
    EXPECT_EQ(store->session().currentId(), chat);
    EXPECT_FALSE(svc.requestsTo("GET", "/api/chats/" + chat.toUtf8()).isEmpty());
    const std::optional<Seen> reopened = seen(transcript, answer);
    ASSERT_TRUE(reopened);
    reopened->pixels.save(shotPath("picture-turn-unsaved-reopened"));
    EXPECT_EQ(reopened->content, live->content);
    EXPECT_EQ(reopened->picture, live->picture);
    EXPECT_EQ(reopened->retry, live->retry);
    EXPECT_EQ(reopened->pixels, live->pixels);
}
