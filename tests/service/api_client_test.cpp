// The HTTP client against the service double: origin, headers, statuses,
// the general call and the typed GETs.
#include "service/api_test_fixture.h"
#include "service/decoding_error.h"
#include "stream_test_helpers.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

// In both inputs nullopt means not set, while QString() means set but empty; resolveBase treats
// the two differently.
struct OriginCase {
    const char* name;
    std::optional<QString> preference;
    std::optional<QString> environment;
    QString expected;  // empty: the built-in origin
};

}  // namespace

TEST(ApiOrigin, PreferenceThenEnvironmentThenBuiltIn) {
    const OriginCase cases[] = {
        {"unparsable preference does not fall back to the variable",
         QStringLiteral("http://bad host"),
         QStringLiteral("http://127.0.0.1:9000"),
         {}},
        {"empty preference counts as unparsable", QString(), QStringLiteral("http://127.0.0.1:9000"), {}},
        {"variable without preference", std::nullopt, QStringLiteral("http://127.0.0.1:9000"), "http://127.0.0.1:9000"},
        {"https preference wins", QStringLiteral("https://api.tavlen.example"), QStringLiteral("http://127.0.0.1:1"),
         "https://api.tavlen.example"},
        {"http off loopback is refused", QStringLiteral("http://tavlen.example"), std::nullopt, {}},
        {"localhost over http", std::nullopt, QStringLiteral("http://localhost:8080"), "http://localhost:8080"},
        {"IPv6 loopback over http", std::nullopt, QStringLiteral("http://[::1]:8080"), "http://[::1]:8080"},
        {"another scheme", std::nullopt, QStringLiteral("ftp://tavlen.example"), {}},
        {"no host", std::nullopt, QStringLiteral("https:///api"), {}},
        {"nothing", std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refused rows are compared with builtInOrigin() itself, so the table needs no change when
        // that address does.
        const QUrl expected = c.expected.isEmpty() ? API::builtInOrigin() : QUrl(c.expected);
        EXPECT_EQ(API::resolveBase(c.preference, c.environment), expected);
    }
    // The rows above compare the built-in origin with itself and would accept any value; this pins
    // its scheme.
    EXPECT_EQ(API::builtInOrigin().scheme(), QStringLiteral("https"));
}

TEST_F(ApiTest, RequestCarriesTheClientHeaders) {
    svc.on("POST", "/api/x", Answer::json(200, QByteArray("{}")));
    api->setKey(QStringLiteral("tv_live_0123456789"));
    // waitFor runs the event loop until the coroutine ends, so the request is already recorded
    // when the lines below read it.
    QCoro::waitFor(
        api->send(api->request(QStringLiteral("/api/x"), "POST", QJsonValue(QJsonObject{{"b", 1}, {"a", "é"}}))));
    ASSERT_EQ(svc.requests().size(), 1);
    const RecordedRequest& r = svc.last();
    EXPECT_EQ(r.header("Authorization"), "Bearer tv_live_0123456789");
    // Counted as well as compared, so that an Accept header added a second time is noticed.
    EXPECT_EQ(r.headerCount("Accept"), 1);
    EXPECT_EQ(r.header("Accept"), "application/json");
    // The two literals are joined at compile time, which needs TAVLEN_VERSION to be a string
    // literal.
    EXPECT_EQ(r.header("User-Agent"), "TavlenMac/" TAVLEN_VERSION);
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    // QJsonObject keeps its keys sorted, so "a" comes first although "b" was given first; é
    // travels as UTF-8 bytes, not as an escape.
    EXPECT_EQ(r.body, QByteArray(R"({"a":"é","b":1})"));  // compact, as written
}

TEST_F(ApiTest, NoKeyNoBodyMeansNoSuchHeaders) {
    // Path=/ makes the cookie valid for the whole origin. The body has to be an object, since
    // account() decodes it and throws on an empty one.
    svc.on("GET", "/api/account", Answer::json(200, QByteArray("{}")).header("Set-Cookie", "sid=abc; Path=/"));
    QCoro::waitFor(api->account());
    QCoro::waitFor(api->account());
    ASSERT_EQ(svc.requests().size(), 2);
    EXPECT_FALSE(svc.last().hasHeader("Authorization"));
    EXPECT_FALSE(svc.last().hasHeader("Content-Type"));
    EXPECT_TRUE(svc.last().body.isEmpty());
    // The session cookie of the first reply goes with the second request.
    EXPECT_EQ(svc.last().header("Cookie"), "sid=abc");
}

TEST_F(ApiTest, PathsResolveAgainstTheOrigin) {
    // The base has a path of its own to show that it is dropped: a request path starting with a
    // slash replaces /some/base/ and is not appended to it.
    API withPath(QUrl(svc.origin().toString() + QStringLiteral("/some/base/")));
    svc.on("GET", "/api/usage?days=7&tz=Europe%2FMoscow", Answer::json(200, QByteArray("{}")));
    QCoro::waitFor(withPath.callRaw(QStringLiteral("/api/usage?days=7&tz=Europe%2FMoscow"), "GET", std::nullopt));
    ASSERT_EQ(svc.requests().size(), 1);
    // The %2F must arrive still encoded; turned into a slash on the way, it would no longer equal
    // the text the caller passed.
    EXPECT_EQ(svc.last().path, "/api/usage?days=7&tz=Europe%2FMoscow");
}

TEST_F(ApiTest, ABodyThatIsNotAnObjectOrArrayIsLeftOut) {
    svc.on("POST", "/api/x", Answer::json(200, QByteArray("{}")));
    // A JSON document holds an object or an array at its top, so the bare 5 is not written. The
    // content type is set all the same, because a body was given; with no body at all the header
    // is absent.
    QCoro::waitFor(api->send(api->request(QStringLiteral("/api/x"), "POST", QJsonValue(5))));
    EXPECT_TRUE(svc.last().body.isEmpty());
    EXPECT_EQ(svc.last().header("Content-Type"), "application/json");
}

TEST_F(ApiTest, SendMapsStatuses) {
    svc.on("GET", "/api/401", Answer::json(401, QByteArray(R"({"error":"invalid_token"})")));
    svc.on("GET", "/api/503", Answer::json(503, QByteArray(R"({"error":"overloaded"})")));
    svc.on("GET", "/api/html", Answer::text(500, "<html><body>Bad gateway</body></html>", "text/html"));
    svc.on("GET", "/api/empty", Answer::empty(200));
    svc.on("GET", "/api/204", Answer::empty(204));

    EXPECT_TRUE(thrown<APIError>(api->send(api->request("/api/401", "GET")))->isUnauthorized());
    const auto busy = thrown<APIError>(api->send(api->request("/api/503", "GET")));
    // The optional is checked before ->, so a send that threw nothing ends the test here instead
    // of dereferencing an empty value.
    ASSERT_TRUE(busy && busy->isServer());
    EXPECT_EQ(busy->code(), QStringLiteral("overloaded"));
    EXPECT_EQ(busy->status(), 503);
    const auto html = thrown<APIError>(api->send(api->request("/api/html", "GET")));
    ASSERT_TRUE(html && html->isServer());
    // A page that is no JSON yields no code, yet the status is kept, so the failure can still be
    // told by its number.
    EXPECT_EQ(html->code(), std::nullopt);
    EXPECT_EQ(html->status(), 500);
    // An empty success is no error at this level: send returns the bytes as they are, for 200 and
    // 204 alike. Decoding is left to the typed calls.
    EXPECT_TRUE(QCoro::waitFor(api->send(api->request("/api/empty", "GET"))).isEmpty());
    EXPECT_TRUE(QCoro::waitFor(api->send(api->request("/api/204", "GET"))).isEmpty());
}

TEST_F(ApiTest, CallRawReadsFailedReplies) {
    // The type has a default, so a row that leaves it out is sent as application/json, the "html"
    // row included: there the body has to be rejected by its content, not by its label.
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        std::optional<QString> code, message;
        QByteArray type = "application/json";
    };
    // A string under "error" is the code, and an object there may carry the message. The top-level
    // message comes first, but only if it is a string: with
    // {"message":5,"error":{"message":"Inner"}} the 5 is passed over, "Inner" is taken, and the
    // code stays unset because "error" is an object.
    const Case cases[] = {
        {"code only", 503, R"({"error":"overloaded"})", QStringLiteral("overloaded"), std::nullopt},
        {"nested message", 400, R"({"error":{"message":"Bad day"}})", std::nullopt, QStringLiteral("Bad day")},
        {"top message wins", 400, R"({"message":"Top","error":"bad_thing"})", QStringLiteral("bad_thing"),
         QStringLiteral("Top")},
        {"message of another kind", 422, R"({"message":5,"error":{"message":"Inner"}})", std::nullopt,
         QStringLiteral("Inner")},
        {"html", 500, "<html>oops</html>", std::nullopt, std::nullopt},
        {"array", 502, R"([{"error":"x"}])", std::nullopt, std::nullopt},
        // A proxy's own words are no message of the service's.
        {"a proxy's plain text", 502, "Bad Gateway", std::nullopt, std::nullopt, "text/plain"},
        {"plain text of the service's", 403, "Model is not available for this key", std::nullopt, std::nullopt,
         "text/plain; charset=utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row registers the same path again, so the new answer has to take the place of the
        // one before.
        svc.on("POST", "/api/f", Answer::text(c.status, c.body, c.type));
        const auto e = thrown<ServerMessage>(api->callRaw("/api/f", "POST", QJsonValue(QJsonObject{{"q", 1}})));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->message, c.message);
        EXPECT_EQ(e->status, c.status);
    }
    svc.on("GET", "/api/u", Answer::json(401, QByteArray(R"({"error":"x","message":"y"})")));
    // 401 is the exception: callRaw throws APIError here and not ServerMessage, even though the
    // body has both a code and a message. Code that catches only ServerMessage would miss it.
    EXPECT_TRUE(thrown<APIError>(api->callRaw("/api/u", "GET", std::nullopt))->isUnauthorized());
}

// A refusal's words are the user's to read, never steering how they are
// drawn: a reversing override, a bell and a lone surrogate do not reach the
// description, which keeps the rest whole (how much of it shows is the
// painter's to decide); the log holds every character as it came.
TEST_F(ApiTest, ARefusalsWordsAreShownAsTheyReadAndLoggedWhole) {
    // Long enough that any shortening of the description or of the log line would break the
    // comparisons below.
    const QByteArray filler(2000, 'x');
    svc.on("POST", "/api/f",
           Answer::json(400, R"({"message":"\u202e\u043a\u043e\u043d\u0435\u0446\u0007 \ud800)" + filler + R"("})"));
    // Made before the call, so that it is in place when the refusal is logged.
    WarningLog log;
    const auto e = thrown<ServerMessage>(api->callRaw("/api/f", "POST", QJsonValue(QJsonObject{})));
    ASSERT_TRUE(e);
    // The override and the bell vanish without a trace, while the surrogate leaves a replacement
    // character in its place.
    EXPECT_EQ(e->errorDescription(),
              QString::fromUtf8("конец ") + QChar(QChar::ReplacementCharacter) + QString::fromLatin1(filler));
    // The log spells the three special characters as visible escapes, backslash included, and
    // leaves the Cyrillic letters readable.
    const QString logged =
        QString::fromUtf8("[tavlen] the service refused /api/f with 400: \\u202eконец\\u0007 \\ud800") +
        QString::fromLatin1(filler);
    // The dump on failure is cut to 300 characters, as the filler alone would fill it with 2000.
    EXPECT_TRUE(log.lines().contains(logged)) << log.lines().join(QLatin1Char('\n')).left(300).toStdString();
    // Words that leave nothing to show give way to the status's text.
    svc.on("POST", "/api/g", Answer::json(400, QByteArray(R"({"message":"\u202e\u0007\n"})")));
    const auto bare = thrown<ServerMessage>(api->callRaw("/api/g", "POST", QJsonValue(QJsonObject{})));
    ASSERT_TRUE(bare);
    // Compared with the text of a plain 400 without a code, so the wording is not repeated here.
    EXPECT_EQ(bare->errorDescription(), APIError::server(std::nullopt, 400).errorDescription());
}

TEST_F(ApiTest, CallRawHandsBackBodyAndJson) {
    svc.on("GET", "/api/empty", Answer::empty(200));
    svc.on("GET", "/api/array", Answer::json(200, QByteArray(R"([1,{"a":2}])")));
    svc.on("GET", "/api/scalar", Answer::json(200, QByteArray(R"("just text")")));
    svc.on("GET", "/api/object", Answer::json(200, QByteArray(R"({"total":7})")));

    const API::Raw empty = QCoro::waitFor(api->callRaw("/api/empty", "GET", std::nullopt));
    // An empty 200 does not throw: both halves of Raw are simply empty.
    EXPECT_TRUE(empty.json.missing());
    EXPECT_TRUE(empty.data.isEmpty());
    EXPECT_EQ(QCoro::waitFor(api->callRaw("/api/array", "GET", std::nullopt)).json[1]["a"].num(), 2.0);
    const API::Raw scalar = QCoro::waitFor(api->callRaw("/api/scalar", "GET", std::nullopt));
    // A bare scalar at the top leaves json missing although a body came, so missing() alone does
    // not mean an empty reply. The bytes stay in data as received, quotes included.
    EXPECT_TRUE(scalar.json.missing());
    EXPECT_EQ(scalar.data, QByteArray(R"("just text")"));
    EXPECT_EQ(QCoro::waitFor(api->callRaw("/api/object", "GET", std::nullopt)).json["total"].num(), 7.0);
}

TEST_F(ApiTest, DemoModeAnswersWithoutTheNetworkOnlyForOne) {
    const ProgramEnvGuard envRestored;
    // The body is marked so that an answer from the network can be told from one made up locally.
    svc.on("GET", "/api/usage", Answer::json(200, QByteArray(R"({"real":true})")));
    // The client already exists and answers differently after each change of the variable, so the
    // mode must not be read once at construction and kept.
    qputenv("TAVLEN_DEMO", "1");
    const API::Raw demo = QCoro::waitFor(api->callRaw("/api/usage", "GET", std::nullopt));
    EXPECT_TRUE(demo.data.isEmpty());
    EXPECT_TRUE(svc.requests().isEmpty());
    // The variable is set but is not "1", so the call goes out as usual.
    qputenv("TAVLEN_DEMO", "login");
    const API::Raw real = QCoro::waitFor(api->callRaw("/api/usage", "GET", std::nullopt));
    qunsetenv("TAVLEN_DEMO");
    EXPECT_EQ(svc.requests().size(), 1);
    EXPECT_TRUE(real.json["real"].boolean());
}

TEST_F(ApiTest, TypedGetsDecodeOrFail) {
    svc.on("GET", "/api/account", Answer::empty(200));
    svc.on("GET", "/api/models",
           Answer::json(200, QByteArray(R"({"data":[{"id":"a"},{"id":"b","display_name":"B"}]})")));
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[{"id":"c","title":"T","createdAt":5}]})")));
    // The same empty 200 that send and callRaw accept is a failure here, because a typed call has
    // to return a value and there is nothing to decode.
    EXPECT_TRUE(thrown<DecodingError>(api->account()));
    const QList<ModelInfo> models = QCoro::waitFor(api->models());
    // The rows sit under "data" for models and under "items" for chats. The first model has no
    // display_name and is still kept.
    ASSERT_EQ(models.size(), 2);
    EXPECT_EQ(models[1].display_name, QStringLiteral("B"));
    const QList<ChatMeta> chats = QCoro::waitFor(api->chats());
    ASSERT_EQ(chats.size(), 1);
    EXPECT_EQ(chats[0].createdAt, 5.0);

    // The second registration replaces the good answer. A failed status comes out of a typed call
    // as APIError with the service's code, not as a DecodingError about the body.
    svc.on("GET", "/api/models", Answer::json(500, QByteArray(R"({"error":"down"})")));
    const auto e = thrown<APIError>(api->models());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), QStringLiteral("down"));
}

TEST_F(ApiTest, SharedClientCanBePointedAtTheDouble) {
    // Has to run before shared() is used below, so that the call reaches the double and not
    // another origin.
    API::resetSharedForTests(svc.origin());
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":1})")));
    EXPECT_EQ(QCoro::waitFor(API::shared().account()).balance, 1.0);
    EXPECT_FALSE(API::shared().key());
}
