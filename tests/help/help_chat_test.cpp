// The help conversation against the loopback service: what a turn sends,
// and what every kind of answer leaves in the transcript.
#include <QJsonArray>
#include <QRegularExpression>

#include "help/help_chat.h"
#include "shell/shell_fixture.h"

using namespace tavlen;

namespace {

Attachment helpFile(Attachment::Kind kind, const QString& name, const QByteArray& data, const QString& type) {
    return Attachment{QUuid::createUuid(), name, kind, data, type, std::nullopt};
}

class HelpChatTest : public ShellFixture {
protected:
    // Held by shared_ptr so that a test can swap in a new conversation or drop this one while a
    // reply is under way.
    std::shared_ptr<HelpChat> chat = HelpChat::create();

    // Sends and waits for the answer to end; returns the assistant's text.
    QString ask(const QString& text) {
        chat->send(text);
        // EXPECT rather than ASSERT, as a failing ASSERT returns without a value and so does not
        // compile in a function that returns one. After a timeout the text returned may be the
        // user's own.
        EXPECT_TRUE(waitUntil([&] { return !chat->busy(); }));
        // An empty conversation gives an empty string, since last() must not be called on an empty
        // list.
        return chat->msgs().isEmpty() ? QString() : chat->msgs().last().content;
    }
    // Reads the latest request only, so call it once the turn's request has arrived.
    QJsonArray sentMessages() const { return svc.last().json().value("messages").toArray(); }
};

}  // namespace

TEST_F(HelpChatTest, ATurnSendsItsTextAndOnlyTheNewestFiles) {
    svc.on("POST", "/api/support/chat", Answer::stream({"data: {\"t\":\"Готово\"}\n\n"}));
    const QByteArray pdf = "%PDF-1.4 test";
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    chat->addFile(helpFile(Attachment::Kind::pdf, "счёт.pdf", pdf, "application/pdf"));
    chat->addFile(helpFile(Attachment::Kind::text, "notes.txt", "hi", "text/plain"));
    chat->addFile(helpFile(Attachment::Kind::image, "screenshot-1.jpg", png, "image/png"));
    // Blanks only: with files waiting the turn still goes out, under the fallback text, whereas
    // without files nothing is sent, as the next test shows.
    chat->setDraft("  \n");
    chat->send(chat->draft());

    // At once: the user's row with the fallback text and the picture only,
    // draft and files cleared, the reply waiting.
    ASSERT_EQ(chat->msgs().size(), 1);
    EXPECT_EQ(chat->msgs()[0].content, HelpChat::kAttachmentOnly);
    EXPECT_EQ(chat->msgs()[0].thumbs, QList<QByteArray>{png});
    EXPECT_TRUE(chat->draft().isEmpty());
    EXPECT_TRUE(chat->files().isEmpty());
    // An empty string and an unset value differ here: empty means a reply is awaited with no piece
    // yet, unset means none is under way.
    EXPECT_EQ(chat->live(), QString());
    ASSERT_TRUE(waitUntil([&] { return !chat->busy(); }));

    const RecordedRequest& r = svc.last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/support/chat");
    EXPECT_EQ(r.header("Accept"), "text/event-stream");
    const QJsonObject body = r.json();
    EXPECT_EQ(body.value("conv").toString(), chat->conv());
    EXPECT_EQ(body.value("page").toString(), "/console/code");
    const QJsonArray files = sentMessages().at(0).toObject().value("files").toArray();
    ASSERT_EQ(files.size(), 2);  // the text file is neither sent nor kept
    EXPECT_EQ(files[0].toObject(), (QJsonObject{{"name", "счёт.pdf"},
                                                {"media_type", "application/pdf"},
                                                {"data", QString::fromLatin1(pdf.toBase64())}}));
    // The media type comes from the attachment, not from its name, which ends in .jpg.
    EXPECT_EQ(files[1].toObject().value("media_type").toString(), "image/png");
    EXPECT_EQ(chat->msgs().last().content, "Готово");

    // The next turn sends the whole conversation, without the files again.
    ask("Спасибо");
    const QJsonArray next = sentMessages();
    ASSERT_EQ(next.size(), 3);
    for (const QJsonValue& m : next) EXPECT_FALSE(m.toObject().contains("files"));
    EXPECT_EQ(next[1].toObject(), (QJsonObject{{"role", "assistant"}, {"content", "Готово"}}));
    EXPECT_EQ(next[2].toObject(), (QJsonObject{{"role", "user"}, {"content", "Спасибо"}}));
}

TEST_F(HelpChatTest, NothingToSendOrAReplyRunningChangesNothing) {
    chat->setDraft(" \n\t ");
    chat->send(chat->draft());
    EXPECT_TRUE(chat->msgs().isEmpty());
    // A send that finds nothing keeps the draft, blanks and all; one that goes out clears it.
    EXPECT_EQ(chat->draft(), " \n\t ");
    EXPECT_TRUE(svc.requests().isEmpty());

    Answer stall = Answer::stream({"data: {\"t\":\"a\"}\n\n", "data: {\"t\":\"b\"}\n\n"});
    // Chunk 0 goes out and chunk 1 is held back, so the reply stays under way to the end of the
    // test.
    stall.stallAfterChunk = 0;
    svc.on("POST", "/api/support/chat", stall);
    chat->send("Первый");
    chat->setDraft("Второй");
    chat->send("Второй");  // still waiting for the first piece
    EXPECT_EQ(chat->msgs().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return chat->live() == QString("a"); }));
    chat->send("Второй");  // receiving
    EXPECT_EQ(chat->msgs().size(), 1);
    EXPECT_EQ(chat->draft(), "Второй");
    EXPECT_EQ(svc.requestsTo("POST", "/api/support/chat").size(), 1);
}

TEST_F(HelpChatTest, TheWireHoldsTheNewest24Messages) {
    QList<HelpChat::Msg> msgs;
    for (int i = 1; i <= 30; ++i)
        msgs.append({QUuid::createUuid(), i % 2 ? "user" : "assistant", QString::number(i), {}});
    // Of 30 messages the oldest 6 are dropped, so the first one sent is 7 and the last is 30.
    const QList<QJsonObject> wire = HelpChat::wire(msgs, {});
    ASSERT_EQ(wire.size(), 24);
    EXPECT_EQ(wire.first().value("content").toString(), "7");
    EXPECT_EQ(wire.last().value("content").toString(), "30");
}

TEST_F(HelpChatTest, EveryEndingLeavesOneAssistantMessage) {
    const QString again = "Не удалось ответить. Попробуйте ещё раз.";
    struct Case {
        const char* name;
        Answer answer;
        QString shown;
    };
    // In the first case a line that is not JSON, one without the data prefix and one without t are
    // passed over, leaving two pieces to join. An event with both text and an error gives its text
    // first, then come a blank line and the reason. With no text before it the reason stands
    // alone, and support_rate reads the same as status 429.
    const Case cases[] = {
        {"pieces",
         Answer::stream({"data: {\"t\":\"При\"}\n", "data: not json\n", "t: {\"t\":\"x\"}\n", "data: {\"x\":1}\n",
                         "data: {\"t\":\"вет\"}\n"}),
         "Привет"},
        {"no piece", Answer::stream({"data: {}\n\n"}), again},
        {"429", Answer::json(429, QByteArray("{}")), "Слишком много вопросов подряд. Попробуйте чуть позже."},
        {"413", Answer::json(413, QByteArray("{}")), "Файл слишком большой. Попробуйте поменьше."},
        {"401", Answer::json(401, QByteArray("{}")), "Нужно войти заново."},
        {"402", Answer::json(402, QByteArray("{}")), "Недостаточно токенов. Пополните баланс."},
        {"503", Answer::json(503, QByteArray("{}")), again},
        {"unknown error code after text",
         Answer::stream({"data: {\"t\":\"Шаг 1\"}\n\n", "data: {\"t\":\", шаг 2\",\"error\":\"strange\"}\n\n"}),
         "Шаг 1, шаг 2\n\n" + again},
        {"known error code", Answer::stream({"data: {\"error\":\"support_rate\"}\n\n"}),
         "Слишком много вопросов подряд. Попробуйте чуть позже."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new conversation for each case, or the count of two below would hold only for the
        // first.
        chat = HelpChat::create();
        svc.on("POST", "/api/support/chat", c.answer);
        EXPECT_EQ(ask("Вопрос"), c.shown);
        ASSERT_EQ(chat->msgs().size(), 2);
        EXPECT_EQ(chat->msgs()[1].role, "assistant");
        EXPECT_TRUE(chat->msgs()[1].thumbs.isEmpty());
        EXPECT_FALSE(chat->live());
    }
}

TEST_F(HelpChatTest, ALostConnectionKeepsWhatCameAndSaysWhy) {
    Answer cut = Answer::stream({": ping\n\n", "data: {\"t\":\"Шаг 1\"}\n\n", "data: {\"t\":\", шаг 2\"}\n\n"});
    // Counted from 0: the ping and the first piece go out, the second piece never does.
    cut.stallAfterChunk = 1;
    // A lost connection keeps what came, then says why it stopped.
    svc.on("POST", "/api/support/chat", cut);
    chat->send("Вопрос");
    // The first piece has to be shown before the connection drops, or there would be nothing to
    // keep.
    ASSERT_TRUE(waitUntil([&] { return chat->live().value_or(QString()).startsWith("Шаг 1"); }));
    svc.resetStalled();
    EXPECT_TRUE(waitUntil([&] { return !chat->busy(); }));
    const QString shown = chat->msgs().last().content;
    // Qt's HTTP/1.1 reader may take the drop for the end of the answer (see
    // the help stream's tests); then what came is all there is.
    if (shown != QString("Шаг 1")) {
        // The text is followed by a blank line and a reason, which must be neither empty nor
        // kNoAnswer.
        EXPECT_TRUE(shown.startsWith("Шаг 1\n\n")) << shown.toStdString();
        EXPECT_GT(shown.size(), QString("Шаг 1\n\n").size());
        EXPECT_FALSE(shown.endsWith(HelpChat::kNoAnswer));
    }
}

TEST_F(HelpChatTest, AnAnswerOutlivesItsPanel) {
    Answer slow = Answer::stream({"data: {\"t\":\"a\"}\n\n", "data: {\"t\":\"b\"}\n\n"});
    svc.on("POST", "/api/support/chat", slow);
    std::weak_ptr<HelpChat> weak = chat;
    chat->send("Вопрос");
    chat.reset();  // the panel that held it is gone
    // The fixture has given up its reference, so what keeps the conversation alive now belongs to
    // the reply under way.
    ASSERT_FALSE(weak.expired());
    ASSERT_TRUE(waitUntil([&] {
        // Objects handed to deleteLater may still hold a reference, so their deletion is delivered
        // here by hand before each look.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return weak.expired();
    }));
    EXPECT_EQ(svc.requests().size(), 1);
}

TEST_F(HelpChatTest, ConversationIdsAreFreshAndShaped) {
    const QString a = HelpChat::newConv(), b = HelpChat::newConv();
    EXPECT_NE(a, b);
    static const QRegularExpression shape("^[0-9a-f]{8}-[0-9a-f][0-9a-z]+$");
    EXPECT_TRUE(shape.match(a).hasMatch()) << a.toStdString();
    // The first ten characters are eight hex digits, the dash and one more hex digit, without the
    // time. Comparing them shows that ids made within the same second still differ.
    EXPECT_NE(a.left(10), b.left(10));
    // The tail is the time in seconds, base 36.
    bool ok = false;
    const qint64 secs = a.mid(10).toLongLong(&ok, 36);
    ASSERT_TRUE(ok);
    // Allows for the clock moving on between making the id and reading the time here.
    EXPECT_LE(std::abs(secs - QDateTime::currentSecsSinceEpoch()), 5);
}
