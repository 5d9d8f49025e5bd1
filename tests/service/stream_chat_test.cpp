// The plain chat answer against the service double: the request, event lines
// cut anywhere, the whole-reply fallback, failed replies, a cut or stalled
// transfer and cancellation.
#include <QJsonArray>

#include "api_test_fixture.h"
#include "service/stream.h"
#include "stream_test_helpers.h"

using namespace tavlen;

namespace {

// The text goes between the quotes unescaped, so a caller must pass bytes that may stand inside a
// JSON string. No line end is added: each test appends its own, which lets it cut a chunk between
// CR and LF or leave a line open.
QByteArray delta(const QByteArray& text) {
    return R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")" + text + "\"}}";
}

// Puts text and end marks into one list, so a single comparison checks both content and order. A
// delta with empty text stays as an empty entry, distinct from no event.
QStringList texts(const QList<StreamEvent>& events) {
    QStringList out;
    for (const StreamEvent& e : events) out << (e.isDone() ? QStringLiteral("<done>") : e.text);
    return out;
}

class ChatStreamTest : public ApiTest {
protected:
    // The system prompt is empty, which the request test relies on. The transfer stops when the
    // last handle goes, so a test must keep the returned pointer for as long as it wants events.
    std::shared_ptr<ChatStream> start() {
        return api->stream("m1", "", {QJsonObject{{"role", "user"}, {"content", "Привет"}}});
    }
};

}  // namespace

TEST_F(ChatStreamTest, RequestCarriesTheMessagesFormat) {
    api->setKey(QStringLiteral("tv_live_abcdefghijk"));
    // The stop line has one line end and no blank line after it, and still counts as a done event:
    // lines are read singly, not in groups closed by a blank line.
    svc.on("POST", "/api/messages", Answer::stream({"data: {\"type\":\"message_stop\"}\n"}));
    const auto out = runToEnd(start());
    ASSERT_EQ(svc.requests().size(), 1);
    const RecordedRequest& r = svc.last();
    EXPECT_EQ(r.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(r.headerCount("Accept"), 1);
    EXPECT_EQ(r.header("Accept"), "text/event-stream");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("Authorization"), "Bearer tv_live_abcdefghijk");
    const QJsonObject body = r.json();
    EXPECT_EQ(body.value("model").toString(), "m1");
    EXPECT_EQ(body.value("max_tokens").toInt(), 8192);
    EXPECT_EQ(body.value("stream").toBool(), true);
    // Presence is checked first because toString() on a missing key also gives an empty string, so
    // the next check alone would pass without the field.
    ASSERT_TRUE(body.contains("system"));
    EXPECT_EQ(body.value("system").toString(), "");
    EXPECT_EQ(body.value("messages").toArray().at(0).toObject().value("content").toString(), "Привет");
    EXPECT_EQ(texts(out.events), QStringList{"<done>"});
    EXPECT_FALSE(out.error);
}

TEST_F(ChatStreamTest, EventsArriveWholeWhereverChunksBreak) {
    // Chunk boundaries between CR and LF and inside a two-byte letter.
    const QByteArray hello = delta("При") + "\r\n\r\n";
    // The letter и is the bytes D0 B8. left(index + 1) ends with D0 and mid(index + 1) starts with
    // B8, so decoding each chunk by itself would spoil the letter; the bytes have to be joined
    // into a line first.
    svc.on("POST", "/api/messages",
           Answer::stream({"event: message_start\r\ndata: {\"type\":\"message_start\"}\r", "\n\r\n",
                           "event: content_block_delta\r\n" + hello.left(hello.indexOf("\xd0\xb8") + 1),
                           hello.mid(hello.indexOf("\xd0\xb8") + 1), delta("вет") + "\r", "\n\r\n", delta("") + "\n\n",
                           "data:  {\"type\":\"message_stop\"}  \n\n",
                           // after the stop: still read, a second stop is a second done
                           delta("!") + "\n\ndata: [DONE]\n\ndata:\n\ndata: {\"type\":\"message_stop\"}\n\n"}));
    const auto out = runToEnd(start());
    EXPECT_FALSE(out.error);
    // The start event, [DONE] and the bare data line give nothing, while the empty delta gives an
    // empty entry. Spaces around the stop object do not matter, and the text after the first stop
    // is still handed on.
    EXPECT_EQ(texts(out.events), (QStringList{"При", "вет", "", "<done>", "!", "<done>"}));
}

TEST_F(ChatStreamTest, EachEventIsHandedOnBeforeTheReplyEnds) {
    Answer a = Answer::stream({delta("one") + "\n\n", delta("two") + "\n\n"});
    // Chunks count from zero: "one" goes out and "two" is held back, so an event seen now cannot
    // have waited for the end of the reply.
    a.stallAfterChunk = 0;
    svc.on("POST", "/api/messages", a);
    auto s = start();
    int notices = 0;
    QObject::connect(s.get(), &StreamBase::changed, [&] { ++notices; });
    ASSERT_TRUE(waitUntil([&] { return s->hasEvents(); }));
    EXPECT_FALSE(s->isFinished());
    EXPECT_EQ(texts(s->take()), QStringList{"one"});
    // At least one notice is asked for, not an exact number, so the test does not depend on how
    // arrivals are grouped into signals.
    EXPECT_GE(notices, 1);
    // The stalled reply would not end by itself, so the test ends it.
    s->cancel();
}

TEST_F(ChatStreamTest, ContentTypeChoosesEventLinesOrWholeReply) {
    const QByteArray lines = delta("a") + "\n\ndata: {\"type\":\"message_stop\"}\n\n";
    // Four blocks, of which two count: the text "x" and the text block without a text, which reads
    // as empty. The tool block and the one without a type are passed over.
    const QByteArray whole =
        R"({"content":[{"type":"text","text":"x"},{"type":"tool_use","id":"t"},{"type":"text"},{"text":"no type"}]})";
    struct Case {
        QByteArray type;
        QByteArray body;
        QStringList expected;
    };
    // A missing type is read as event lines, and parameters after the semicolon change nothing. A
    // JSON reply that does not parse, or whose content holds something other than an object, ends
    // as done without an error; in the last case even the good "x" before the 7 is dropped.
    const Case cases[] = {
        {"", lines, {"a", "<done>"}},
        {"text/event-stream; charset=utf-8", lines, {"a", "<done>"}},
        {"application/json; charset=utf-8", whole, {"x", "", "<done>"}},
        {"application/json", "not json", {"<done>"}},
        {"application/json", R"({"content":[{"type":"text","text":"x"},7]})", {"<done>"}},
    };
    for (const Case& c : cases) {
        svc.on("POST", "/api/messages", Answer::text(200, c.body, c.type));
        const auto out = runToEnd(start());
        EXPECT_FALSE(out.error) << c.type.constData();
        EXPECT_EQ(texts(out.events), c.expected) << c.type.constData();
    }
}

TEST_F(ChatStreamTest, FailedRepliesEndWithTheServiceError) {
    // Code and status are compared for the server kind alone, so the 0 in the 401 row is a filler.
    struct Case {
        Answer answer;
        APIError::Kind kind;
        std::optional<QString> code;
        int status;
    };
    // The error name stands first and the padding after it, so a reader that took the whole
    // megabyte would report "too_big". The expected missing code shows that the body was cut.
    QByteArray big = R"({"error":"too_big","pad":")" + QByteArray(1024 * 1024, 'p') + "\"}";
    const Case cases[] = {
        {Answer::json(401, QByteArray(R"({"error":"insufficient_balance"})")), APIError::Kind::unauthorized, {}, 0},
        {Answer::json(503, QByteArray(R"({"error":"overloaded"})")), APIError::Kind::server, "overloaded", 503},
        {Answer::text(500, "<html>oops</html>", "text/html"), APIError::Kind::server, std::nullopt, 500},
        {Answer::json(429, QByteArray("[\"error\"]")), APIError::Kind::server, std::nullopt, 429},
        // cut after 65,537 bytes, so the body no longer parses
        {Answer::json(502, big), APIError::Kind::server, std::nullopt, 502},
    };
    WarningLog log;
    for (const Case& c : cases) {
        svc.on("POST", "/api/messages", c.answer);
        const auto out = runToEnd(start());
        ASSERT_TRUE(out.error) << c.status;
        EXPECT_EQ(out.error->kind(), c.kind) << c.status;
        if (c.kind == APIError::Kind::server) {
            EXPECT_EQ(out.error->code(), c.code) << c.status;
            EXPECT_EQ(out.error->status(), c.status);
        }
        EXPECT_TRUE(out.events.isEmpty());
    }
    // An error status is an answer from the service, not a broken transfer, so nothing is logged
    // as a stream failure.
    EXPECT_EQ(log.streamFailures(), 0);
}

TEST_F(ChatStreamTest, ErrorEventEndsTheStreamAfterTheTextBeforeIt) {
    struct Case {
        QByteArray event;
        std::optional<QString> code;
    };
    const Case cases[] = {
        {R"(data: {"type":"error","error":{"type":"overloaded_error","message":"busy"}})", "overloaded_error"},
        {R"(data: {"type":"error"})", std::nullopt},
        {R"(data: {"type":"error","error":{"type":5}})", std::nullopt},
    };
    WarningLog log;
    for (const Case& c : cases) {
        // The error sits between two texts: the one before it must be handed on, the one after it
        // must not.
        svc.on("POST", "/api/messages",
               Answer::stream({delta("before") + "\n\n", c.event + "\n\n", delta("after") + "\n\n"}));
        const auto out = runToEnd(start());
        EXPECT_EQ(texts(out.events), QStringList{"before"});
        ASSERT_TRUE(out.error);
        EXPECT_TRUE(out.error->isServer());
        // The event holds no status of its own; the error reports 500. Its code comes from the
        // inner type when that is a string, so the number 5 gives none.
        EXPECT_EQ(out.error->status(), 500);
        EXPECT_EQ(out.error->code(), c.code);
    }
    EXPECT_EQ(log.streamFailures(), 0);
}

TEST_F(ChatStreamTest, BadLinesAreSkippedAndBadBytesReplaced) {
    const QByteArray huge(2 * 1024 * 1024, 'x');
    QList<QByteArray> chunks = {
        "data: {not json\n\n",
        "data: [1,2]\n\n",
        ": keep-alive\n\n",
        "data: {\"type\":7}\n\n",
        "data: {\"type\":\"content_block_delta\",\"delta\":\"x\"}\n\n",
        R"(data: {"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{"}})"
        "\n\n",
        delta("bad \xff byte") + "\n\n"};
    const QByteArray big = delta(huge) + "\n\n";
    // 2,097,152 letters plus 88 bytes of framing make 21 chunks, the last of 97,240 bytes; mid()
    // shortens the final piece by itself. One line thus has to be gathered over many reads.
    for (qsizetype at = 0; at < big.size(); at += 100000) chunks << big.mid(at, 100000);
    chunks << "data: {\"type\":\"message_stop\"}\n\n";
    Answer a = Answer::stream(chunks);
    a.chunkDelayMs = 0;
    svc.on("POST", "/api/messages", a);
    const auto out = runToEnd(start(), 15000);
    EXPECT_FALSE(out.error);
    // The six chunks before the bad byte give no event, which leaves the repaired text, the huge
    // text and the done mark. The assertion also guards the indexing below.
    ASSERT_EQ(out.events.size(), 3);
    EXPECT_EQ(out.events[0].text, QStringLiteral("bad \uFFFD byte"));
    // The letters are ASCII, so the count of UTF-16 units equals the count of bytes sent.
    EXPECT_EQ(out.events[1].text.size(), huge.size());
    EXPECT_TRUE(out.events[2].isDone());
}

TEST_F(ChatStreamTest, ReplyCutMidStreamKeepsTheTextAndLogsOnce) {
    Answer a = Answer::stream({delta("kept") + "\n\n", delta("also kept") + "\n\ndata: {\"type\":\"con"});
    // The reset follows the second chunk, which holds one whole event and then half a line. The
    // whole event must survive; the half must neither become an event nor hide the failure.
    a.resetAfterChunk = 1;
    svc.on("POST", "/api/messages", a);
    WarningLog log;
    const auto out = runToEnd(start());
    EXPECT_EQ(texts(out.events), (QStringList{"kept", "also kept"}));
    ASSERT_TRUE(out.error);
    EXPECT_TRUE(out.error->isConnection() || out.error->isNetwork());
    EXPECT_EQ(log.streamFailures(), 1);
    // The line is the prefix and the error's own description, nothing more.
    EXPECT_EQ(log.lines().filter("stream failed").value(0), "[tavlen] stream failed: " + out.error->errorDescription());
}

// Qt 6.4 sometimes ends a chunked reply whose connection was reset as if it
// were complete. An answer that opened with its start event and lost its
// stop event was cut off, whichever way Qt reports the end.
TEST_F(ChatStreamTest, AResetMidChunkedBodyIsConnectionLost) {
    // Repeated because the way Qt reports the reset varies, so a single run could pass by luck.
    for (int run = 0; run < 10; ++run) {
        Answer a = Answer::stream({"data: {\"type\":\"message_start\"}\n\n" + delta("part") + "\n\n", delta("more")});
        a.resetAfterChunk = 0;
        svc.on("POST", "/api/messages", a);
        WarningLog log;
        const auto out = runToEnd(start());
        // value(0) gives an empty string for an empty list, so a lost text fails the comparison
        // instead of reading out of range.
        EXPECT_EQ(texts(out.events).value(0), "part");
        ASSERT_TRUE(out.error) << run;
        ASSERT_TRUE(out.error->isConnection()) << run;
        EXPECT_EQ(out.error->connectionCode(), -1005);
        EXPECT_EQ(log.streamFailures(), 1);
    }
    // With its stop event the same answer is whole; without a start event
    // the stream keeps its old reading (a body end is its end).
    svc.on("POST", "/api/messages",
           Answer::stream({"data: {\"type\":\"message_start\"}\n\n" + delta("x") + "\n\n",
                           "data: {\"type\":\"message_stop\"}\n\n"}));
    EXPECT_FALSE(runToEnd(start()).error);
    svc.on("POST", "/api/messages", Answer::stream({delta("x") + "\n\n"}));
    EXPECT_FALSE(runToEnd(start()).error);
}

// The same cut after an ordinary answer that left its connection open: the
// stream never ends as if it were whole.
TEST_F(ChatStreamTest, AResetAfterAKeptOpenConnectionIsConnectionLost) {
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5})")));
    for (int run = 0; run < 10; ++run) {
        // The plain request must finish before the stream starts, since its connection has to be
        // open and idle by then. It is asked again each round because the reset ends the
        // connection the stream used.
        ASSERT_FALSE(thrown<APIError>(api->send(api->request("/api/account", "GET")))) << run;
        Answer a = Answer::stream({"data: {\"type\":\"message_start\"}\n\n" + delta("part") + "\n\n", delta("more")});
        a.resetAfterChunk = 0;
        svc.on("POST", "/api/messages", a);
        const auto out = runToEnd(start());
        ASSERT_TRUE(out.error) << run;
        EXPECT_EQ(out.error->connectionCode(), -1005) << run;
    }
}

TEST_F(ChatStreamTest, StallEndsWithTheTimeOut) {
    Answer a = Answer::stream({delta("slow") + "\n\n"});
    a.stallAfterChunk = 0;
    svc.on("POST", "/api/messages", a);
    // The program waits 60 s between bytes; the test shortens that wait.
    HttpRequest req = api->request("/api/messages", "POST", QJsonObject{{"model", "m"}});
    req.setHeader("Accept", "text/event-stream");
    req.timeoutMs = 300;
    // Built by hand rather than through api->stream(), because the time-out has to be set on the
    // request before the transfer starts.
    auto s = StreamBase::handle(new ChatStream());
    s->start(Transfer::start(API::session(), req, s.get()), API::longestBody);
    WarningLog log;
    const auto out = runToEnd(s);
    EXPECT_EQ(texts(out.events), QStringList{"slow"});
    ASSERT_TRUE(out.error);
    ASSERT_TRUE(out.error->isConnection());
    EXPECT_EQ(out.error->connectionCode(), -1001);
    EXPECT_EQ(log.streamFailures(), 1);
}

TEST_F(ChatStreamTest, CancelEndsQuietlyAndAbortsTheTransfer) {
    Answer a = Answer::stream({delta("first") + "\n\n", delta("never") + "\n\n"});
    a.stallAfterChunk = 0;
    svc.on("POST", "/api/messages", a);
    WarningLog log;

    auto s = start();
    ASSERT_TRUE(waitUntil([&] { return s->hasEvents(); }));
    s->cancel();
    // Checked without waiting: cancel() finishes the stream within the call. Events that had
    // already arrived can still be taken afterwards, and no error is set.
    EXPECT_TRUE(s->isFinished());
    EXPECT_FALSE(s->error());
    EXPECT_EQ(texts(s->take()), QStringList{"first"});
    EXPECT_TRUE(svc.waitForNoConnections());

    // Dropping the last handle stops the transfer the same way.
    auto dropped = start();
    ASSERT_TRUE(waitUntil([&] { return dropped->hasEvents(); }));
    // This variable is the sole handle, so the reset destroys the stream, and the closed
    // connection is what remains to be checked.
    dropped.reset();
    EXPECT_TRUE(svc.waitForNoConnections());
    EXPECT_EQ(log.streamFailures(), 0);
}

TEST_F(ChatStreamTest, NextYieldsInOrderThenThrowsTheErrorOnce) {
    svc.on("POST", "/api/messages",
           Answer::stream({delta("a") + "\n\n" + delta("b") + "\n\n", "data: {\"type\":\"error\"}\n\n"}));
    auto s = start();
    // The stream is passed by value, so the coroutine's own frame keeps it alive across each
    // suspension.
    auto consume = [](std::shared_ptr<ChatStream> s) -> QCoro::Task<QStringList> {
        QStringList seen;
        try {
            while (auto e = co_await s->next()) seen << e->text;
        } catch (const APIError& e) {
            seen << QStringLiteral("error %1").arg(e.status());
        }
        // This call stands outside the handler because C++ forbids co_await inside a catch block.
        // It shows that the error is thrown once: the next call yields an empty result, hence
        // "end" after "error 500".
        const auto after = co_await s->next();
        seen << (after ? QStringLiteral("more") : QStringLiteral("end"));
        co_return seen;
    };
    EXPECT_EQ(QCoro::waitFor(consume(s)), (QStringList{"a", "b", "error 500", "end"}));
}

TEST_F(ChatStreamTest, NoServiceEndsWithTheConnectionError) {
    // A client of its own, aimed at a local port where no service is expected to listen, so the
    // connection is refused. Unlike an error reply, this failure is logged.
    auto gone = std::make_unique<API>(QUrl(QStringLiteral("http://127.0.0.1:1")));
    WarningLog log;
    const auto out = runToEnd(gone->stream("m", "s", {}));
    ASSERT_TRUE(out.error);
    EXPECT_TRUE(out.error->isConnection());
    EXPECT_EQ(out.error->connectionCode(), -1004);
    EXPECT_EQ(log.streamFailures(), 1);
}

// A compressed answer that Qt stops unpacking (it unpacks to many times its
// size) is a failure that a retry may mend, never an answer that ended with
// nothing in it; the same text sent small arrives whole.
TEST_F(ChatStreamTest, ACompressedAnswerQtRefusesToUnpackFails) {
    const QByteArray events = delta("Привет") + "\n\n" + delta(", мир") + "\n\ndata: {\"type\":\"message_stop\"}\n\n";
    // Lines that are not events, which the reader passes over: twelve
    // megabytes of them unpack from a few kilobytes.
    const QByteArray padding = (": " + QByteArray(1000, 'p') + "\n").repeated(12'000);
    // The padding is 12,000 lines of 1,003 bytes, about 12 MB, and stands before the events, so
    // unpacking has to get through it before the first text appears.
    const struct {
        const char* what;
        QByteArray text;
        bool fails;
    } cases[] = {
        {"small", events, false},
        {"past the unpacking limit", padding + events, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        svc.on("POST", "/api/messages", Answer::compressedStream(c.text));
        const auto out = runToEnd(start());
        ASSERT_TRUE(out.finished);
        // Shows that the request offered deflate, without which a compressed reply would prove
        // nothing.
        EXPECT_EQ(svc.last().header("Accept-Encoding").contains("deflate"), true);
        if (!c.fails) {
            EXPECT_FALSE(out.error);
            EXPECT_EQ(texts(out.events), QStringList({"Привет", ", мир", "<done>"}));
            continue;
        }
        ASSERT_TRUE(out.error);
        EXPECT_TRUE(out.error->retryable());
        EXPECT_EQ(out.error->errorDescription(), APIError::undecodable().errorDescription());
        // How much text came through before the refusal is left open; what matters is that no done
        // mark makes the answer look complete.
        EXPECT_FALSE(texts(out.events).contains("<done>"));
    }
}

// One read that brings more than the longest body (Qt may read far ahead of
// the reader before the transfer's bound is set): the events within the
// bound are handed on before the failure, so the answer keeps what it said.
TEST_F(ChatStreamTest, EventsWithinTheBoundAreHandedOnWhenOneReadPassesIt) {
    api->setLongestBodyForTests(4096);
    QByteArray chunk = delta("Hello") + "\n\n" + delta(" there") + "\n\n";
    const QByteArray pad = ": " + QByteArray(100, 'x') + "\n";
    while (chunk.size() < 4096 - 40) chunk += pad;
    chunk += delta("!") + "\n\n";  // ends past the bound: never handed on
    while (chunk.size() < 3 * 4096) chunk += pad;
    // Sent as a single chunk so that one read can bring both sides of the bound at once. The
    // expected list holds the two early texts, with neither "!" nor a done mark.
    svc.on("POST", "/api/messages", Answer::stream({chunk}));
    const auto out = runToEnd(start());
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->errorDescription(), APIError::undecodable().errorDescription());
    EXPECT_EQ(texts(out.events), (QStringList{"Hello", " there"}));
}
