// A streamed answer that never ends: every stream reads at most the longest
// body, whether it comes as event lines, as one line without end or as one
// whole JSON reply, then fails with the unreadable reply and closes its
// connection; a stream stopped while such a body pours in closes it at once.
#include <QJsonArray>
#include <functional>

#include "api_test_fixture.h"
#include "service/agent_stream.h"
#include "service/stream.h"
#include "service/support_stream.h"
#include "stream_test_helpers.h"

using namespace tavlen;

namespace {

struct StreamKind {
    const char* what;
    QByteArray path;
    bool logs;
    std::function<std::shared_ptr<StreamBase>(API&)> start;
};

const QList<QJsonObject> kBoundAsked{QJsonObject{{"role", "user"}, {"content", "Привет"}}};

const StreamKind kStreamKinds[] = {
    {"chat", "/api/messages", true, [](API& api) { return api.stream("m1", "", kBoundAsked); }},
    {"agent", "/api/messages", false, [](API& api) { return api.agentStream("m2", "agent", kBoundAsked, {}); }},
    {"support", "/api/support/chat", true, [](API& api) { return api.support(kBoundAsked, "conv-1"); }},
};

struct EndlessBody {
    const char* what;
    Answer answer;
};

const EndlessBody kEndlessBodies[] = {
    {"event lines", Answer::unendingEvents()},
    {"one line", Answer::unendingLine()},
    {"a whole JSON reply", Answer::unending()},
};

class StreamBoundTest : public ApiTest {};

}  // namespace

TEST_F(StreamBoundTest, AnEndlessBodyFailsAsUnreadableAndClosesItsConnection) {
    api->setLongestBodyForTests(2 << 20);
    for (const StreamKind& kind : kStreamKinds) {
        for (const EndlessBody& body : kEndlessBodies) {
            SCOPED_TRACE(std::string(kind.what) + ", " + body.what);
            svc.on("POST", kind.path, body.answer);
            WarningLog log;
            auto s = kind.start(*api);
            ASSERT_TRUE(waitUntil([&] { return s->isFinished(); }));
            ASSERT_TRUE(s->error());
            EXPECT_EQ(s->error()->errorDescription(), APIError::undecodable().errorDescription());
            EXPECT_TRUE(s->error()->retryable());
            EXPECT_TRUE(waitUntil([&] { return svc.endlessWriting() == 0; }));
            EXPECT_EQ(log.streamFailures(), kind.logs ? 1 : 0);
        }
    }
}

// Stopped long before the bound: the stream ends without an error, and only
// the stop can have closed the connection.
TEST_F(StreamBoundTest, StoppingAStreamWhileAnEndlessBodyComesClosesItsConnection) {
    for (const StreamKind& kind : kStreamKinds) {
        for (const EndlessBody& body : kEndlessBodies) {
            for (const bool dropped : {false, true}) {
                SCOPED_TRACE(std::string(kind.what) + ", " + body.what + (dropped ? ", handle dropped" : ", cancelled"));
                svc.on("POST", kind.path, body.answer);
                WarningLog log;
                auto s = kind.start(*api);
                const qint64 before = svc.bytesSent();
                ASSERT_TRUE(waitUntil([&] { return svc.bytesSent() - before > (4 << 20); }));
                if (dropped) {
                    s.reset();
                } else {
                    s->cancel();
                    EXPECT_TRUE(s->isFinished());
                    EXPECT_FALSE(s->error());
                }
                EXPECT_TRUE(waitUntil([&] { return svc.endlessWriting() == 0; }));
                EXPECT_EQ(log.streamFailures(), 0);
            }
        }
    }
}
