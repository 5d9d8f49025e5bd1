// The chat store, memory and picture calls against the service double.
#include "service/api_test_fixture.h"
#include "service/decoding_error.h"

using namespace tavlen;

// Answers must be registered before the call that uses them, and svc.last() must be read before
// the next call, because it holds the latest request received. waitFor runs a call to its end, so
// an exception from it fails the test.
TEST_F(ApiTest, ChatStoreRequests) {
    // A 200 with a body that is not JSON, an empty 204 and a 200 with {} must all count as success
    // here: these three calls go by the status.
    svc.on("PUT", "/api/chats/m1-abc", Answer::json(200, QByteArray("not read")));
    svc.on("PATCH", "/api/chats/m1-abc", Answer::empty(204));
    svc.on("DELETE", "/api/chats/m1-abc", Answer::json(200, QByteArray("{}")));
    const QList<QJsonObject> messages = {
        QJsonObject{{"role", "user"}, {"content", "Привет"}, {"images", QJsonArray{}}}};

    QCoro::waitFor(api->putChat("m1-abc", "Заголовок", 1700000000000.0, 1700000000500.0, messages));
    const QJsonObject put = svc.last().json();
    EXPECT_EQ(put["title"].toString(), QStringLiteral("Заголовок"));
    // Times travel as JSON numbers. 1700000000500 does not fit 32 bits but is far below 2^53, so a
    // double holds it exactly and plain equality is enough.
    EXPECT_EQ(put["created"].toDouble(), 1700000000000.0);
    EXPECT_EQ(put["updated"].toDouble(), 1700000000500.0);
    EXPECT_EQ(put["messages"].toArray().first().toObject(), messages.first());
    // The exact size catches a member added to the request by accident.
    EXPECT_EQ(put.size(), 4);

    QCoro::waitFor(api->renameChat("m1-abc", " New  title "));
    EXPECT_EQ(svc.last().method, "PATCH");
    // The title goes out untouched: the outer spaces and the double space inside are kept, so any
    // trimming has to happen before this call.
    EXPECT_EQ(svc.last().json(), (QJsonObject{{"title", " New  title "}}));

    QCoro::waitFor(api->deleteChat("m1-abc"));
    EXPECT_EQ(svc.last().method, "DELETE");
    EXPECT_TRUE(svc.last().body.isEmpty());
    // Without a body there must be no Content-Type either.
    EXPECT_FALSE(svc.last().hasHeader("Content-Type"));
}

// The id is percent-encoded before it joins the path: the slash of "a/b c" becomes %2F and the
// space %20, so the id cannot split into two segments.
TEST_F(ApiTest, ChatIdsAreOneEncodedSegment) {
    svc.on("GET", "/api/chats/a%2Fb%20c", Answer::json(200, QByteArray(R"({"messages":[]})")));
    QCoro::waitFor(api->chat("a/b c"));
    EXPECT_EQ(svc.last().path, "/api/chats/a%2Fb%20c");

    // An empty id would leave no segment, "." and ".." have a special meaning in a path, and the
    // last two hold control characters.
    const QString refused[] = {"", ".", "..", "a\nb", QStringLiteral("x\u0007")};
    for (const QString& id : refused) {
        const auto e = thrown<APIError>(api->deleteChat(id));
        // Stops here if nothing was thrown, since the next line reads through e.
        ASSERT_TRUE(e) << id.toStdString();
        EXPECT_EQ(e->code(), QStringLiteral("invalid_id"));
    }
    EXPECT_EQ(svc.requests().size(), 1);  // nothing refused was sent
    // Three dots are an ordinary name, so the refusal must match "." and ".." exactly and not any
    // run of dots.
    EXPECT_EQ(API::segment("..."), QStringLiteral("..."));
}

// JSON of the wrong shape gives an empty list, a body that is not JSON throws DecodingError, and a
// failed status throws APIError with that status.
TEST_F(ApiTest, ChatReadsMessagesOrNothing) {
    struct Case {
        const char* name;
        QByteArray body;
        int count;
    };
    // One bad element drops the whole list: the array with {"role":"user"} and 5 gives 0 messages,
    // not 1.
    const Case cases[] = {
        {"messages", R"({"messages":[{"role":"user"},{"role":"assistant","content":"hi"}]})", 2},
        {"messages is an object", R"({"messages":{"role":"user"}})", 0},
        {"an element is not an object", R"({"messages":[{"role":"user"}, 5]})", 0},
        {"no messages", R"({"title":"x"})", 0},
        {"top level array", R"([{"role":"user"}])", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc.on("GET", "/api/chats/c", Answer::json(200, c.body));
        EXPECT_EQ(QCoro::waitFor(api->chat("c")).size(), c.count);
    }
    svc.on("GET", "/api/chats/c", Answer::text(200, "<html></html>", "text/html"));
    EXPECT_TRUE(thrown<DecodingError>(api->chat("c")));
    svc.on("GET", "/api/chats/c", Answer::json(404, QByteArray(R"({"error":"not_found"})")));
    EXPECT_EQ(thrown<APIError>(api->chat("c"))->status(), 404);
}

// Every failure tried here ends as an empty string, so a caller cannot tell a failed read from an
// empty memory. QString() equals any empty string, so null and empty are not told apart either.
TEST_F(ApiTest, MemoryNeverFails) {
    svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":"Любит чай"})")));
    EXPECT_EQ(QCoro::waitFor(api->memory()), QStringLiteral("Любит чай"));
    const QList<Answer> failing = {
        Answer::json(200, QByteArray(R"({"text":5})")),
        Answer::json(401, QByteArray(R"({"error":"invalid_token"})")),
        Answer::text(200, "plain"),
        Answer::json(500, QByteArray("{}")),
    };
    for (const Answer& a : failing) {
        svc.on("GET", "/api/memory", a);
        EXPECT_EQ(QCoro::waitFor(api->memory()), QString());
    }
    // A failed connection, with no reply at all, must be swallowed too.
    API closed(QUrl(QStringLiteral("http://127.0.0.1:1")));
    EXPECT_EQ(QCoro::waitFor(closed.memory()), QString());
}

TEST_F(ApiTest, PictureRequestAndReply) {
    // 14 is the 8-byte PNG signature plus the 6 bytes of "-data-".
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n-data-", 14);
    svc.on("POST", "/api/photo/edit",
           Answer::json(
               200, QJsonObject{{"images", QJsonArray{QJsonObject{{"data", QString::fromLatin1(png.toBase64())}}}}}));
    // 4,001 user-perceived characters, the last ones letters with combining marks.
    QString prompt = QString(3998, QChar('a')) + QStringLiteral("e\u0301e\u0301e\u0301");
    const API::Picture p = QCoro::waitFor(api->picture(prompt, std::nullopt));
    EXPECT_EQ(p.data, png);
    // The reply names no media_type, so this value is supplied by the client.
    EXPECT_EQ(p.mediaType, QStringLiteral("image/png"));
    EXPECT_FALSE(p.charged);
    const QJsonObject sent = svc.last().json();
    EXPECT_EQ(sent["model"].toString(), QStringLiteral("fast"));
    EXPECT_EQ(sent["size"].toString(), QStringLiteral("1K"));
    // With no source picture the images array is still sent, empty, while an aspect that was not
    // given is left out altogether.
    EXPECT_EQ(sent["images"].toArray().size(), 0);
    EXPECT_FALSE(sent.contains("aspect"));
    // The prompt is cut at 4,000 user-perceived characters: 3998 letters plus two accented ones,
    // which is 4,002 QChars. A cut at 4,000 QChars would keep just one accented letter.
    EXPECT_EQ(sent["prompt"].toString(), QString(3998, QChar('a')) + QStringLiteral("e\u0301e\u0301"));

    svc.on("POST", "/api/photo/edit",
           Answer::json(
               200, QJsonObject{{"charged", 2.5},
                                {"images", QJsonArray{QJsonObject{{"data", "AAAA"}, {"media_type", "image/jpeg"}}}}}));
    const API::Picture q = QCoro::waitFor(api->picture("short", QStringLiteral("16:9")));
    // "AAAA" decodes to three zero bytes, which are no JPEG, so the type is taken from the reply
    // and not from the data.
    EXPECT_EQ(q.mediaType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(q.charged, 2.5);
    EXPECT_EQ(svc.last().json()["aspect"].toString(), QStringLiteral("16:9"));
    EXPECT_EQ(svc.last().json()["prompt"].toString(), QStringLiteral("short"));
}

// A 200 without a usable picture is turned into a server error with status 502, though the service
// never sent that status; 502 is among the retryable ones, so the user can try again.
TEST_F(ApiTest, PictureWithoutAPictureIsARetryableFailure) {
    // Base64 is read strictly: a stray character or a line break inside the data refuses it, and
    // so does empty data. A top-level array is valid JSON, so it belongs here and not with the
    // decoding errors.
    const QByteArray replies[] = {
        R"({"images":[]})",
        R"({})",
        R"([1,2])",
        R"({"images":[{"media_type":"image/png"}]})",
        R"({"images":[{"data":"not base64!"}]})",
        R"({"images":[{"data":"AAAA\nAAAA"}]})",
        R"({"images":[{"data":""}]})",
        R"({"images":["AAAA"]})",
    };
    for (const QByteArray& body : replies) {
        SCOPED_TRACE(body.toStdString());
        svc.on("POST", "/api/photo/edit", Answer::json(200, body));
        const auto e = thrown<APIError>(api->picture("p", std::nullopt));
        ASSERT_TRUE(e && e->isServer());
        EXPECT_EQ(e->status(), 502);
        EXPECT_TRUE(e->retryable());
        EXPECT_EQ(e->errorDescription(), QStringLiteral("Не удалось ответить. Попробуйте ещё раз."));
    }
    // A body that does not parse stays a DecodingError, and a failed status keeps the code of the
    // service instead of becoming 502.
    svc.on("POST", "/api/photo/edit", Answer::text(200, "<html>"));
    EXPECT_TRUE(thrown<DecodingError>(api->picture("p", std::nullopt)));
    svc.on("POST", "/api/photo/edit", Answer::json(429, QByteArray(R"({"error":"photo_daily_free"})")));
    EXPECT_EQ(thrown<APIError>(api->picture("p", std::nullopt))->code(), QStringLiteral("photo_daily_free"));
}
