// The help chat's stream against the service double.
#include <QJsonArray>

#include "api_test_fixture.h"
#include "service/support_stream.h"
#include "stream_test_helpers.h"

using namespace tavlen;

namespace {

class SupportStreamTest : public ApiTest {
protected:
    std::shared_ptr<SupportStream> start() {
        return api->support({QJsonObject{{"role", "user"}, {"content", "Как пополнить?"}}}, "conv-7");
    }
};

// Qt 6.4's HTTP/1.1 reader may end a chunked body whose connection drops as
// if it were complete: when it meets the closed socket with nothing left to
// read, it takes that for the end of the body, and which of its paths runs
// first depends on the machine's timing. A help answer has no closing event
// to tell the two apart (a chat answer has, and always fails), so a drop
// ends its stream either with the connection error and one log line, or
// quietly; never with another error, and never more than one log line.
template <class Outcome>
void expectDropEndsTheStream(const Outcome& out, const WarningLog& log) {
    ASSERT_TRUE(out.finished);
    if (out.error) {
        EXPECT_TRUE(out.error->isConnection() || out.error->isNetwork());
        EXPECT_EQ(log.streamFailures(), 1);
    } else {
        EXPECT_EQ(log.streamFailures(), 0);
    }
}

}  // namespace

TEST_F(SupportStreamTest, RequestCarriesItsOwnBody) {
    svc.on("POST", "/api/support/chat", Answer::stream({"data: {\"t\":\"ok\"}\n\n"}));
    const auto out = runToEnd(start());
    ASSERT_EQ(svc.requests().size(), 1);
    const RecordedRequest& r = svc.last();
    EXPECT_EQ(r.headerCount("Accept"), 1);
    EXPECT_EQ(r.header("Accept"), "text/event-stream");
    EXPECT_FALSE(r.hasHeader("anthropic-version"));
    const QJsonObject body = r.json();
    EXPECT_EQ(body.value("page").toString(), "/console/code");
    EXPECT_EQ(body.value("lang").toString(), "ru");
    EXPECT_EQ(body.value("conv").toString(), "conv-7");
    EXPECT_EQ(body.value("messages").toArray().at(0).toObject().value("content").toString(), "Как пополнить?");
    EXPECT_EQ(out.events, QList<QString>{"ok"});
    EXPECT_FALSE(out.error);
}

TEST_F(SupportStreamTest, FailedStatusesDecideTheErrorWithoutTheBody) {
    struct Case {
        Answer answer;
        APIError::Kind kind;
        std::optional<QString> code;
        int status;
    };
    const Case cases[] = {
        {Answer::json(429, QByteArray(R"({"error":"other"})")), APIError::Kind::server, "support_rate", 429},
        {Answer::json(413, QByteArray(R"({"error":"other"})")), APIError::Kind::server, "too_large", 413},
        {Answer::json(401, QByteArray(R"({"error":"other"})")), APIError::Kind::unauthorized, std::nullopt, 0},
        {Answer::json(500, QByteArray(R"({"error":"insufficient_balance"})")), APIError::Kind::server, std::nullopt,
         500},
        {Answer::json(404, QByteArray("{}")), APIError::Kind::server, std::nullopt, 404},
    };
    WarningLog log;
    for (const Case& c : cases) {
        svc.on("POST", "/api/support/chat", c.answer);
        const auto out = runToEnd(start());
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->kind(), c.kind);
        if (c.kind == APIError::Kind::server) {
            EXPECT_EQ(out.error->code(), c.code);
            EXPECT_EQ(out.error->status(), c.status);
        }
    }
    EXPECT_EQ(log.streamFailures(), 0);
}

TEST_F(SupportStreamTest, PiecesAndErrorsOfTheDataObjects) {
    struct Case {
        QList<QByteArray> chunks;
        QByteArray type;
        QList<QString> pieces;
        bool fails;
        std::optional<QString> code;
    };
    const Case cases[] = {
        {{"data: {\"t\":\"Пр", "\xd0\xb8\"}\r", "\n\r\ndata:{\"t\":\"\"}\n", "data: {\"t\":3}\n",
          "data: {\"t\":\"вет\"}"},
         "text/event-stream",
         {"При", "", "вет"},
         false,
         {}},
        {{"{\"t\":\"no prefix\"}"}, "application/json", {}, false, {}},
        {{"data: {\"t\":\"last\",\"error\":\"support_rate\"}\n\ndata: {\"t\":\"never\"}\n\n"},
         "text/event-stream",
         {"last"},
         true,
         "support_rate"},
        {{"data: {\"error\":null}\n\n"}, "", {}, true, std::nullopt},
        {{"data: {\"error\":{\"code\":1}}\n\n"}, "", {}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        svc.on("POST", "/api/support/chat", Answer::stream(c.chunks, 200, c.type));
        const auto out = runToEnd(start());
        EXPECT_EQ(out.events, c.pieces);
        ASSERT_EQ(out.error.has_value(), c.fails);
        if (c.fails) {
            EXPECT_TRUE(out.error->isServer());
            EXPECT_EQ(out.error->status(), 500);
            EXPECT_EQ(out.error->code(), c.code);
        }
    }
}

TEST_F(SupportStreamTest, CutReplyLogsAndCancelIsQuiet) {
    // The connection drops once the client has read what came before.
    Answer cut = Answer::stream({": ping\n\n", "data: {\"t\":\"a\"}\n\n", "data: {\"t\":\"b\"}\n\n"});
    cut.stallAfterChunk = 1;
    svc.on("POST", "/api/support/chat", cut);
    {
        WarningLog log;
        auto s = start();
        ASSERT_TRUE(waitUntil([&] { return s->hasEvents(); }));
        svc.resetStalled();
        const auto out = runToEnd(s);
        EXPECT_EQ(out.events, QList<QString>{"a"});
        expectDropEndsTheStream(out, log);
        EXPECT_EQ(svc.requestsTo("POST", "/api/support/chat").size(), 1) << "a cut stream is never sent again";
    }
    Answer stall = Answer::stream({"data: {\"t\":\"a\"}\n\n", "data: {\"t\":\"b\"}\n\n"});
    stall.stallAfterChunk = 0;
    svc.on("POST", "/api/support/chat", stall);
    WarningLog log;
    auto s = start();
    ASSERT_TRUE(waitUntil([&] { return s->hasEvents(); }));
    s->cancel();
    EXPECT_FALSE(s->error());
    EXPECT_TRUE(svc.waitForNoConnections());
    EXPECT_EQ(log.streamFailures(), 0);
}

// An ordinary answer leaves its connection open for the next request. A
// reset in the middle of a help stream sent after it ends that stream as any
// drop does: the stream is not sent again on the kept connection.
TEST_F(SupportStreamTest, AResetOfAReusedConnectionIsAFailure) {
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5})")));
    for (int run = 0; run < 20; ++run) {
        ASSERT_FALSE(thrown<APIError>(api->send(api->request("/api/account", "GET")))) << run;
        ASSERT_EQ(svc.openConnections(), 1) << run;  // kept open for the next request
        Answer cut = Answer::stream({"data: {\"t\":\"a\"}\n\n", "data: {\"t\":\"b\"}\n\n", "data: {\"t\":\"c\"}\n\n"});
        cut.stallAfterChunk = 1;
        svc.on("POST", "/api/support/chat", cut);
        WarningLog log;
        auto s = start();
        QList<QString> events;
        ASSERT_TRUE(waitUntil([&] {
            events += s->take();
            return events.size() == 2;
        })) << run;
        svc.resetStalled();
        const auto out = runToEnd(s);
        ASSERT_TRUE(out.finished) << run;
        // What came before the reset stays.
        EXPECT_EQ(events + out.events, (QList<QString>{"a", "b"})) << run;
        expectDropEndsTheStream(out, log);
        EXPECT_EQ(svc.requestsTo("POST", "/api/support/chat").size(), run + 1) << run;
    }
}
