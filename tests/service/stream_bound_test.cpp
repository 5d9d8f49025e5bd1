// A streamed answer that never ends: every stream reads at most the longest
// body, whether it comes as event lines, as one line without end or as one
// whole JSON reply, then fails with the unreadable reply and closes its
// connection; a stream stopped while such a body pours in closes it at once.
#include <QJsonArray>
#include <QFile>
#include <cstdio>
#include <functional>
#include <memory>

#include "api_test_fixture.h"
#include "service/agent_stream.h"
#include "service/stream.h"
#include "service/support_stream.h"
#include "stream_test_helpers.h"
#include "support/child_test.h"
#include "support/resident_bytes.h"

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

namespace {

// A reply that fails once it grows past the bound.
struct LongReply {
    const char* what;
    std::function<void(API&, bool& failed)> ask;  // sets `failed` at the end
};
const LongReply kLongReplies[] = {
    {"a picture, read a megabyte at a time",
     [](API& api, bool& failed) {
         [](API& api, bool& failed) -> QCoro::Task<void> {
             try {
                 co_await api.picture("p", std::nullopt);
             } catch (const APIError& e) {
                 failed = e.errorDescription() == APIError::undecodable().errorDescription();
             }
         }(api, failed);
         waitUntil([&] { return failed; }, 120000);
     }},
    {"a whole JSON answer",
     [](API& api, bool& failed) {
         auto s = api.stream("m1", "", kBoundAsked);
         waitUntil([&] { return s->isFinished(); }, 120000);
         failed = s->error() && s->error()->errorDescription() == APIError::undecodable().errorDescription();
     }},
};

}  // namespace

// Run alone by the test below: the heap of a process that ran other tests
// says nothing. The fixture's client reads up to the usual bound, of which
// the C library would keep tens of megabytes.
TEST_F(StreamBoundTest, DISABLED_AFailedLongReplyGivesItsMemoryBackAlone) {
    svc.on("POST", "/api/photo/edit", Answer::unending());
    svc.on("POST", "/api/messages", Answer::unending());
    for (const LongReply& r : kLongReplies) {
        SCOPED_TRACE(r.what);
        const qint64 before = residentBytes();
        bool failed = false;
        r.ask(*api, failed);
        ASSERT_TRUE(failed);
        EXPECT_TRUE(waitUntil([&] { return svc.endlessWriting() == 0; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 after = residentBytes();
        std::printf("%s: resident %lld MB before, %lld MB after\n", r.what, before >> 20, after >> 20);
        EXPECT_LT(after - before, qint64(24) << 20) << before << " before, " << after << " after";
    }
}

// A reply that grew to the longest body and failed leaves the program's
// memory near where it was, not holding what the reply took.
TEST_F(StreamBoundTest, AFailedLongReplyGivesItsMemoryBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory in quarantine by design";
#endif
    const ChildTest run = runChildTest(QStringLiteral("StreamBoundTest.DISABLED_AFailedLongReplyGivesItsMemoryBackAlone"));
    EXPECT_TRUE(run.passed()) << run.out.toStdString();
}

namespace {

struct ReadEnd {
    bool done = false;
    std::optional<APIError> error;
};

// Shared with the read: a test that stops early leaves it somewhere to end.
QCoro::Task<void> readInto(API& api, QString path, std::shared_ptr<ReadEnd> end) {
    try {
        co_await api.load(path);
    } catch (const APIError& e) {
        end->error = e;
    }
    end->done = true;
}

}  // namespace

// An endless body for one of a page's reads, asked in the same turn as two
// others: each time, the reply is bounded from its first byte, so the read
// fails as too long once it passes the longest body, the other two come
// back whole, and the process never holds much more than that body. Qt's
// transfer thread, once reading an answer it had no bound for, reads for as
// long as bytes come; the double's count of what it sent shows it as well
// as the memory does.
TEST_F(StreamBoundTest, AnEndlessReadAmongOthersIsBoundedEveryTime) {
    constexpr qint64 kLongest = 8 << 20;
    constexpr qint64 kMostMore = 64 << 20;
    api->setLongestBodyForTests(kLongest);
    svc.on("GET", "/api/settings", Answer::unending());
    svc.on("GET", "/api/providers", Answer::json(200, QByteArray(R"({"max":10,"items":[]})")));
    svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":"","auto":true})")));
    const bool peaks = resetPeakResident();
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        resetPeakResident();
        const qint64 before = residentBytes();
        const qint64 sentBefore = svc.bytesSent();
        auto settingsEnd = std::make_shared<ReadEnd>(), providersEnd = std::make_shared<ReadEnd>(),
             memoryEnd = std::make_shared<ReadEnd>();
        const ReadEnd &settings = *settingsEnd, &providers = *providersEnd, &memory = *memoryEnd;
        readInto(*api, QStringLiteral("/api/settings"), settingsEnd);
        readInto(*api, QStringLiteral("/api/providers"), providersEnd);
        readInto(*api, QStringLiteral("/api/memory"), memoryEnd);
        // Unbounded, the double goes on sending for as long as the test
        // waited: the wait ends at the first sign of it.
        ASSERT_TRUE(waitUntil([&] {
            return (settings.done && providers.done && memory.done) || svc.bytesSent() - sentBefore > 4 * kMostMore;
        }));
        EXPECT_LT(svc.bytesSent() - sentBefore, kLongest + kMostMore);
        ASSERT_TRUE(settings.done) << "the endless read never ended";
        ASSERT_TRUE(settings.error);
        EXPECT_EQ(settings.error->errorDescription(), APIError::undecodable().errorDescription());
        ASSERT_TRUE(providers.done && memory.done);
        EXPECT_FALSE(providers.error);
        EXPECT_FALSE(memory.error);
        EXPECT_TRUE(waitUntil([&] { return svc.endlessWriting() == 0; }));
        if (peaks) EXPECT_LT(peakResidentBytes() - before, kLongest + kMostMore);
        if (HasFailure()) return;
    }
}
