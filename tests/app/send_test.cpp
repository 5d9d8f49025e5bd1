// Sending, editing, regenerating and attaching in the composer.
#include <QTemporaryDir>
#include <QTest>

#include "engine/chat_session.h"
#include "model/graphemes.h"
#include "chat_engine_fixture.h"

using namespace tavlen;

namespace {
// Scripts the message route with the text "A" followed by a stop, so a turn started by send or
// regenerate runs to its end without further setup. A test that needs another answer has to
// replace the script after SetUp.
class Send : public ChatEngineFixture {
protected:
    void SetUp() override {
        ChatEngineFixture::SetUp();
        svc.on("POST", "/api/messages", answerOf({textDelta("A"), stop()}));
    }
};

// The bytes are the UTF-8 form of the same text, so the two copies inside the attachment agree.
Attachment textFile(const QString& name, const QString& text) {
    return Attachment{QUuid::createUuid(), name, Attachment::Kind::text, text.toUtf8(), "text/plain", text};
}
}  // namespace

TEST_F(Send, BlankDraftOrARunningTurnSendsNothing) {
    store->setDraft("  \n ");
    store->send();
    // The draft stays exactly as typed, blanks included; a refused send must not cost the user any
    // text.
    EXPECT_EQ(store->draft(), "  \n ");
    EXPECT_FALSE(store->session().currentId());
    store->setDraft("hi");
    store->setRunning(true);
    store->send();
    EXPECT_EQ(store->draft(), "hi");
    EXPECT_FALSE(store->session().currentId());
}

TEST_F(Send, OnlyAFileTakesTheTitleFromItsName) {
    store->setAttachments({textFile("notes.txt", "x")});
    store->send();
    acceptSaves();
    EXPECT_EQ(store->session().title(), "notes.txt");
    EXPECT_TRUE(store->attachments().isEmpty());
    const QJsonObject entry = store->session().rawEntries()[0];
    // The typed text and the file's text are kept apart: content holds what was typed, here
    // nothing, and wireContent adds the file as a fenced block. The two line ends before the block
    // stay even when no text precedes them.
    EXPECT_EQ(entry["content"].toString(), "");
    EXPECT_EQ(entry["wireContent"].toString(), "\n\nAttached file `notes.txt`:\n```\nx\n```");
    EXPECT_FALSE(entry.contains("images"));
    EXPECT_EQ(store->messages()[0].files, QStringList{"notes.txt"});
    ASSERT_TRUE(waitForIdle());
}

TEST_F(Send, TitleIsSixtyCharactersWithLineEndsAsBlanks) {
    QString text;
    // This emoji is one visible character but two UTF-16 units, so a title cut by QString::size()
    // would come out too short.
    for (int i = 0; i < 100; ++i) text += QString::fromUtf8("\xF0\x9F\x99\x82");
    // LF, CR LF and a lone CR each become exactly one blank.
    sendText("a\nb\r\nc\rd" + text);
    EXPECT_EQ(Graphemes::count(store->session().title()), 60);
    QString expected = "a b c d";
    // "a b c d" is 7 characters, which leaves 53 emoji up to the limit of 60. In UTF-16 units the
    // title is 7 + 106 = 113 long.
    for (int i = 0; i < 53; ++i) expected += QString::fromUtf8("\xF0\x9F\x99\x82");
    EXPECT_EQ(store->session().title(), expected);
    // A second message keeps the chat.
    const QString id = *store->session().currentId();
    ASSERT_TRUE(waitForIdle());
    // With a chat already open, ensureChat returns its id and neither adds a chat nor starts from
    // the new title.
    EXPECT_EQ(store->session().ensureChat("other", 1), id);
    EXPECT_EQ(store->chats().size(), 1);
}

TEST_F(Send, EditTakesTheMessageBackAndDropsWhatFollows) {
    sendText("one");
    ASSERT_TRUE(waitForIdle());
    sendText("two");
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(store->messages().size(), 4);
    // Two finished turns give user, answer, user, answer, so index 2 is the message "two".
    const QString second = store->messages()[2].id;
    store->setDraft("draft");
    const int focus = store->focusComposer();
    store->edit(second);
    // The message taken back replaces the draft that was there. The message and its answer leave
    // both the shown list and the raw entries, which must stay in step.
    EXPECT_EQ(store->draft(), "two");
    EXPECT_EQ(store->messages().size(), 2);
    EXPECT_EQ(store->session().rawEntries().size(), 2);
    // The focus value is a counter, so asking for focus again is visible as a change even when the
    // composer was asked before.
    EXPECT_EQ(store->focusComposer(), focus + 1);
    store->edit("not-there");
    EXPECT_EQ(store->messages().size(), 2);
}

TEST_F(Send, RegenerateReplacesTheLastAnswerWithALaterOne) {
    sendText("one");
    ASSERT_TRUE(waitForIdle());
    const double first = store->session().rawEntries()[1]["createdAt"].toDouble();
    const QString oldId = store->session().rawEntries()[1]["id"].toString();
    // The new answer must be strictly later than the old one; without a pause both could get the
    // same createdAt.
    QTest::qWait(5);
    store->regenerate();
    ASSERT_TRUE(store->running());
    ASSERT_TRUE(waitForIdle());
    ASSERT_EQ(store->session().rawEntries().size(), 2);
    EXPECT_NE(store->session().rawEntries()[1]["id"].toString(), oldId);
    EXPECT_GT(store->session().rawEntries()[1]["createdAt"].toDouble(), first);
    EXPECT_EQ(store->messages().size(), 2);
    // The last entry a user message: nothing happens.
    ChatSession& session = store->session();
    // Keeps only the first raw entry, so that the chat ends on the user's message.
    session.hold(session.currentId(), session.rawEntries().first(1), session.title(), session.created());
    const auto before = messageRequests().size();
    store->regenerate();
    EXPECT_FALSE(store->running());
    EXPECT_EQ(messageRequests().size(), before);
}

TEST_F(Send, AttachNamesTheRefusedFiles) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return QUrl::fromLocalFile(f.fileName());
    };
    const QUrl ok = write("a.txt", "hello");
    // The length is given because a literal that begins with a zero byte would otherwise be read
    // as an empty string.
    const QUrl bin = write("b.bin", QByteArray("\x00\x01", 2));
    // The content is plain text just like a.txt, which leaves the size as the ground for refusing
    // it.
    const QUrl big = write("c.txt", QByteArray(400'001, 'x'));
    store->attach(QList<QUrl>{ok, bin, big});
    ASSERT_EQ(store->attachments().size(), 1);
    EXPECT_EQ(store->attachments()[0].text, QString("hello"));
    // One refused file does not stop the others: a.txt is attached, and the refused names share
    // one line in the order they were given.
    EXPECT_EQ(store->error(), QString("Не удалось прикрепить: b.bin, c.txt. Подходят фото, PDF и текстовые файлы."));
    // All taken: the error line is left as it was.
    store->attach(QList<QPair<QString, QByteArray>>{{"d.md", "# d"}});
    EXPECT_EQ(store->attachments().size(), 2);
    EXPECT_TRUE(store->error());
}
