// The coding agent's rounds against the service double.
#include <QJsonArray>
#include <QRegularExpression>

#include "api_test_fixture.h"
#include "service/agent_stream.h"
#include "stream_test_helpers.h"

using namespace tavlen;

namespace {

// Gives an event as one line of text, so tests can compare whole rounds as string lists. Fields
// are joined by single spaces and an empty one keeps its space: a tool start with no name ends in
// a blank, which the pattern in RoundOfTextAndToolCalls expects.
QString show(const AgentEvent& e) {
    switch (e.kind) {
        case AgentEvent::Kind::text:
            return "text " + e.text;
        case AgentEvent::Kind::toolStart:
            // The id and name go in through one arg call, which fills both places in a single
            // pass, so a percent sign and digit inside the id cannot be taken for the name's
            // place.
            return QStringLiteral("start %1 %2 %3").arg(e.index).arg(e.id, e.name);
        case AgentEvent::Kind::toolInput:
            return QStringLiteral("input %1 %2").arg(e.index).arg(e.json);
        case AgentEvent::Kind::stop:
            // A stop with no reason shows as a dash, which keeps it apart from a stop whose reason
            // is an empty string.
            return "stop " + e.reason.value_or("-");
    }
    // Reached by a kind with no case above, which then shows as an empty string.
    return {};
}

QStringList shown(const QList<AgentEvent>& events) {
    QStringList out;
    for (const AgentEvent& e : events) out << show(e);
    return out;
}

class AgentStreamTest : public ApiTest {
protected:
    // Begins a new round on each call, so the answer for /api/messages has to be set on svc
    // beforehand.
    std::shared_ptr<AgentStream> start(const QList<QJsonObject>& tools = {}) {
        return api->agentStream("m2", "agent", {QJsonObject{{"role", "user"}, {"content", "go"}}}, tools);
    }
};

}  // namespace

TEST_F(AgentStreamTest, ToolsAreSentOnlyWhenThereAreAny) {
    svc.on("POST", "/api/messages", Answer::stream({}));
    // The reply is empty because only the request matters here.
    runToEnd(start());
    QJsonObject body = svc.last().json();
    EXPECT_EQ(body.value("max_tokens").toInt(), 16384);
    EXPECT_TRUE(body.value("stream").toBool());
    EXPECT_EQ(body.value("system").toString(), "agent");
    EXPECT_FALSE(body.contains("tools"));
    EXPECT_FALSE(body.contains("tool_choice"));
    EXPECT_EQ(svc.last().header("anthropic-version"), "2023-06-01");
    // The value check alone need not reveal a second Accept header sent beside the wanted one, so
    // the count is checked too.
    EXPECT_EQ(svc.last().headerCount("Accept"), 1);
    EXPECT_EQ(svc.last().header("Accept"), "text/event-stream");

    // The answer set above serves this round as well; body is read again because svc.last() now
    // means the second request.
    runToEnd(start({QJsonObject{{"name", "read_file"}}}));
    body = svc.last().json();
    EXPECT_EQ(body.value("tools").toArray().at(0).toObject().value("name").toString(), "read_file");
    EXPECT_EQ(body.value("tool_choice").toObject(), (QJsonObject{{"type", "auto"}}));
}

TEST_F(AgentStreamTest, RoundOfTextAndToolCalls) {
    // The pieces cover what a parser may trip on: a CRLF pair split between two pieces, a text
    // block's start whose own text gives no event, an index that is missing or not whole, and data
    // that is an array or no JSON at all.
    svc.on(
        "POST", "/api/messages",
        Answer::stream({
            "event: content_block_start\ndata: {\"type\":\"content_block_start\",\"index\":0,"
            "\"content_block\":{\"type\":\"text\",\"text\":\"ignored\"}}\n\n",
            "data: "
            "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"Смотрю\"}}\r",
            "\n\r\n",
            "data: {\"type\":\"content_block_start\",\"index\":1,\"content_block\":{\"type\":\"tool_use\","
            "\"id\":\"toolu_1\",\"name\":\"read_file\"}}\n\n",
            "data: "
            "{\"type\":\"content_block_delta\",\"index\":1,\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":"
            "\"{\\\"pa\"}}\n\n",
            "data: "
            "{\"type\":\"content_block_delta\",\"index\":1,\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":"
            "\"\"}}\n\n",
            "data: {\"type\":\"content_block_start\",\"index\":2.5,\"content_block\":{\"type\":\"tool_use\"}}\n\n",
            "data: "
            "{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"{}\"}}\n\n",
            "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"}}\n\n",
            "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"tool_use\"}}\n\n",
            "data: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":null}}\n\n",
            "data: {\"type\":\"message_stop\"}\n\n",
            "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"late\"}}\n\n",
            "data: [1]\n\ndata: nope\n\nevent: ping\n\n",
        }));
    const auto out = runToEnd(start());
    EXPECT_FALSE(out.error);
    const QStringList got = shown(out.events);
    // An assert, because the lines below index up to got[7] and a shorter list would be read past
    // its end.
    ASSERT_EQ(got.size(), 8) << got.join(" | ").toStdString();
    EXPECT_EQ(got[0], "text Смотрю");
    EXPECT_EQ(got[1], "start 1 toolu_1 read_file");
    EXPECT_EQ(got[2], "input 1 {\"pa");
    // An empty piece of input still gives its event.
    EXPECT_EQ(got[3], "input 1 ");
    // no id: a fresh upper-case UUID; no name: empty; an index that is not whole: 0
    EXPECT_TRUE(QRegularExpression("^start 0 [0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12} $")
                    .match(got[4])
                    .hasMatch())
        << got[4].toStdString();
    // This delta carried no index, so it counts as 0.
    EXPECT_EQ(got[5], "input 0 {}");
    // Text that comes after message_stop is still delivered: that event does not end the round.
    EXPECT_EQ(got[6], "text late");
    // One stop comes, after everything else. Of the reasons end_turn, tool_use and null, the last
    // that is not null holds.
    EXPECT_EQ(got[7], "stop tool_use");
}

TEST_F(AgentStreamTest, EndRightAfterTheHeadGivesOnlyStop) {
    svc.on("POST", "/api/messages", Answer::stream({}));
    const auto out = runToEnd(start());
    EXPECT_EQ(shown(out.events), QStringList{"stop -"});
    EXPECT_FALSE(out.error);
}

TEST_F(AgentStreamTest, WholeReplyFallback) {
    struct Case {
        QByteArray body;
        QStringList expected;
    };
    // A tool's index is its place in content: with text at 0, ls gets 1 and x gets 2. Input that
    // is missing or no object becomes {}, a text block without text gives an empty text event, and
    // an image gives none. A body that cannot be parsed still ends in a plain stop, without an
    // error.
    const Case cases[] = {
        {R"({"content":[{"type":"text","text":"hi"},{"type":"tool_use","id":"t1","name":"ls","input":{"path":"a"}},)"
         R"({"type":"tool_use","id":"t2","name":"x"},{"type":"text"},{"type":"image"}],"stop_reason":"tool_use"})",
         {"text hi", "start 1 t1 ls", "input 1 {\"path\":\"a\"}", "start 2 t2 x", "input 2 {}", "text ",
          "stop tool_use"}},
        {R"({"content":[{"type":"tool_use","id":"t","name":"n","input":"text"}]})",
         {"start 0 t n", "input 0 {}", "stop -"}},
        {"not json", {"stop -"}},
    };
    for (const Case& c : cases) {
        svc.on("POST", "/api/messages", Answer::json(200, c.body));
        const auto out = runToEnd(start());
        EXPECT_FALSE(out.error);
        EXPECT_EQ(shown(out.events), c.expected);
    }
}

TEST_F(AgentStreamTest, FailuresEndWithoutStopAndWithoutLog) {
    // Made before the first round, so that the count at the end covers all three failures.
    WarningLog log;
    svc.on("POST", "/api/messages", Answer::json(500, QByteArray(R"({"error":"overloaded"})")));
    auto out = runToEnd(start());
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code(), QStringLiteral("overloaded"));
    EXPECT_EQ(out.error->status(), 500);
    EXPECT_TRUE(out.events.isEmpty());

    svc.on("POST", "/api/messages", Answer::json(401, QByteArray("{}")));
    out = runToEnd(start());
    ASSERT_TRUE(out.error);
    EXPECT_TRUE(out.error->isUnauthorized());

    svc.on("POST", "/api/messages",
           Answer::stream(
               {"data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"a\"}}\n\n",
                "data: {\"type\":\"error\"}\n\n"}));
    // The failure comes inside a stream already begun: the text before it is kept, no stop
    // follows, and the error has status 500 but no code.
    out = runToEnd(start());
    EXPECT_EQ(shown(out.events), QStringList{"text a"});
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->status(), 500);
    EXPECT_FALSE(out.error->code());
    EXPECT_EQ(log.streamFailures(), 0);
}

TEST_F(AgentStreamTest, CutReplyEndsWithTheConnectionErrorWithoutLog) {
    WarningLog log;
    // The reply begins as the service's does, so a cut is told apart even
    // where Qt ends a reset chunked reply as if it were complete.
    Answer cut = Answer::stream({"data: {\"type\":\"message_start\"}\n\n"
                                 "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"b\"}}\n\n",
                                 "data: {}\n\n", "data: {}\n\n"});
    cut.resetAfterChunk = 1;
    svc.on("POST", "/api/messages", cut);
    const auto out = runToEnd(start());
    EXPECT_EQ(shown(out.events), QStringList{"text b"});
    ASSERT_TRUE(out.error);
    // Either kind will do; the rule is that a cut round keeps its text and ends in an error, not
    // in a stop.
    EXPECT_TRUE(out.error->isConnection() || out.error->isNetwork());
    EXPECT_EQ(log.streamFailures(), 0);
}

TEST_F(AgentStreamTest, CancelGivesNoStop) {
    Answer a = Answer::stream(
        {"data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"a\"}}\n\n",
         "data: {}\n\n"});
    // The stall holds the reply open after its first piece, so the cancel lands in mid-round; a
    // reply that ran to its end would add a stop of its own.
    a.stallAfterChunk = 0;
    svc.on("POST", "/api/messages", a);
    auto s = start();
    ASSERT_TRUE(waitUntil([&] { return s->hasEvents(); }));
    s->cancel();
    // Events that came before the cancel can still be taken after it.
    EXPECT_EQ(shown(s->take()), QStringList{"text a"});
    EXPECT_FALSE(s->error());
    // The stream is still held by s here, so it is the cancel that closes the connection, not the
    // stream's destruction.
    EXPECT_TRUE(svc.waitForNoConnections());
}
