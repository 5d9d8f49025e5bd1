// Every read the window makes, answered with a body without end by a server
// that answers from a thread of its own, the moment the request is in: the
// reply is bounded from its first byte each time, so the read ends as too
// long once it passes the longest body, and neither the process nor what
// the server could send ever grows much past that body.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <functional>
#include <memory>
#include <thread>

#include "service/agent_stream.h"
#include "service/api.h"
#include "service/bounded_start.h"
#include "service/cookie_jar.h"
#include "service/github.h"
#include "service/keychain.h"
#include "service/stream.h"
#include "service/support_stream.h"
#include "support/resident_bytes.h"
#include "support/service_double.h"
#include "support/shared_state.h"
#include "support/threaded_service.h"

using namespace tavlen;

namespace {

constexpr qint64 kLongestRead = 2 << 20;
// What the loopback sockets, Qt's read buffer and the reader's pieces may
// hold beside the longest body; a read Qt does not bound runs past it within
// moments, at the speed of the loopback.
constexpr qint64 kReadMargin = 48 << 20;

// How a read ended. Shared with the read: a test that stops early leaves
// it somewhere to end.
struct WindowReadEnd {
    bool done = false;
    bool threw = false;
    std::shared_ptr<StreamBase> stream;              // a streamed read, held until the round ends
    std::unique_ptr<QNetworkAccessManager> manager;  // a read's own manager, likewise

    bool ended() {
        if (stream && !done && stream->isFinished()) {
            threw = stream->error().has_value();
            done = true;
        }
        return done;
    }
};
using WindowReadPtr = std::shared_ptr<WindowReadEnd>;

template <class T>
QCoro::Task<void> runRead(QCoro::Task<T> task, WindowReadPtr end) {
    try {
        co_await std::move(task);
    } catch (...) {
        end->threw = true;
    }
    end->done = true;
}

// A streamed read whose events are taken as they come, as the window takes
// them.
template <class S>
void readStream(std::shared_ptr<S> stream, const WindowReadPtr& end) {
    S* s = stream.get();
    QObject::connect(s, &StreamBase::changed, s, [s] { s->take(); });
    end->stream = std::move(stream);
}

// A read by a manager of its own, its first request: the reader takes what
// comes and stops past the longest body.
void readByOwnManager(const QUrl& url, const WindowReadPtr& end) {
    end->manager = std::make_unique<QNetworkAccessManager>();
    QNetworkReply* reply = BoundedStart::send(end->manager.get(), QNetworkRequest(url), "GET", std::nullopt, 1 << 20);
    auto taken = std::make_shared<qint64>(0);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, taken] {
        *taken += reply->readAll().size();
        if (*taken > kLongestRead) reply->abort();
    });
    WindowReadEnd* e = end.get();
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, e] {
        e->threw = reply->error() != QNetworkReply::NoError;
        e->done = true;
    });
}

struct WindowRead {
    const char* name;  // the test's name
    const char* what;
    QByteArray method;
    QByteArray path;
    bool body;   // the request carries one
    bool fails;  // the call throws for a body too long (some only give up)
    ThreadedService::Reply answer;
    std::function<void(API&, const QUrl& origin, const WindowReadPtr&)> start;
};

// A failed row names its read, not the bytes of its row.
void PrintTo(const WindowRead& read, std::ostream* out) {
    *out << read.what;
}

const QJsonObject kWrittenRecord{{"name", "k"}};
const QList<QJsonObject> kReadAsked{QJsonObject{{"role", "user"}, {"content", "Привет"}}};

const WindowRead kWindowReads[] = {
    {"PageLoadOfARecord", "a page's load of a record", "GET", "/api/settings", false, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.load("/api/settings"), e); }},
    {"PageLoadOfAList", "a page's load of a list", "GET", "/api/history", false, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.load("/api/history", API::Expect::array), e); }},
    {"GeneralCall", "the general call", "GET", "/api/usage", false, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.callRaw("/api/usage?days=7", "GET", std::nullopt), e); }},
    {"Account", "the account", "GET", "/api/account", false, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.account(), e); }},
    {"Models", "the models", "GET", "/api/models", false, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.models(), e); }},
    {"Chats", "the chats", "GET", "/api/chats", false, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.chats(), e); }},
    {"StoredChat", "a stored chat", "GET", "/api/chats/c1", false, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.chat("c1"), e); }},
    {"Memory", "the memory", "GET", "/api/memory", false, false, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.memory(), e); }},
    {"GitHubRead", "a GitHub read", "GET", "/api/github/api/user", false, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.github("/user"), e); }},
    {"SignInRedemption", "the sign-in's redemption", "GET", "/api/auth/desktop/redeem", false, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.redeem("g", "v"), e); }},
    {"DeleteWithReply", "a delete that takes a reply", "DELETE", "/api/keys/k1", false, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) {
         runRead(api.write("/api/keys/k1", "DELETE", std::nullopt, API::Expect::object), e);
     }},
    {"ChatDelete", "a chat's delete", "DELETE", "/api/chats/c1", false, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.deleteChat("c1"), e); }},
    {"SignOut", "the sign-out", "DELETE", "/api/auth/token", false, false, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.signOut(), e); }},
    {"ManagersFirstRequest", "a manager's first request", "GET", "/outside/picture", false, true, ThreadedService::endless(),
     [](API&, const QUrl& origin, const WindowReadPtr& e) { readByOwnManager(origin.resolved(QUrl("/outside/picture")), e); }},
    {"RedirectQtFollows", "a read Qt follows a redirect for", "GET", "/outside/moved", false, true, ThreadedService::redirect("/outside/picture"),
     [](API&, const QUrl& origin, const WindowReadPtr& e) { readByOwnManager(origin.resolved(QUrl("/outside/moved")), e); }},
    {"WriteWithReply", "a write that takes a reply", "POST", "/api/keys", true, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.write("/api/keys", "POST", kWrittenRecord, API::Expect::object), e); }},
    {"WriteReplyUnread", "a write whose reply is not read", "PUT", "/api/settings", true, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.write("/api/settings", "PUT", kWrittenRecord), e); }},
    {"ChatSave", "a chat's save", "PUT", "/api/chats/c1", true, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.putChat("c1", "t", 1, 2, kReadAsked), e); }},
    {"ChatRename", "a chat's rename", "PATCH", "/api/chats/c1", true, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.renameChat("c1", "t"), e); }},
    {"Picture", "a picture", "POST", "/api/photo/edit", true, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.picture("p", std::nullopt), e); }},
    {"GitHubWrite", "a GitHub write", "POST", "/api/github/api/repos/o/r/git/blobs", true, true, ThreadedService::endless(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { runRead(api.github("/repos/o/r/git/blobs", "POST", kWrittenRecord), e); }},
    {"ChatAnswer", "a chat's answer", "POST", "/api/messages", true, true, ThreadedService::endlessEvents(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { readStream(api.stream("m1", "", kReadAsked), e); }},
    {"AgentRound", "an agent's round", "POST", "/api/messages", true, true, ThreadedService::endlessEvents(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { readStream(api.agentStream("m2", "agent", kReadAsked, {}), e); }},
    {"HelpChatAnswer", "the help chat's answer", "POST", "/api/support/chat", true, true, ThreadedService::endlessEvents(),
     [](API& api, const QUrl&, const WindowReadPtr& e) { readStream(api.support(kReadAsked, "conv-1"), e); }},
};

// The most the process held while a round ran, over what it held as the
// round began: the kernel's count of its peak, or under AddressSanitizer
// the live heap, sampled while the round is waited for.
class RoundPeak {
public:
    RoundPeak() {
        counted_ = resetPeakResident();
        before_ = held();
        most_ = before_;
    }
    void sample() { most_ = std::max(most_, held()); }
    // -1 where neither count can be had.
    qint64 grown() {
        sample();
        if (liveHeapBytes() >= 0) return most_ - before_;
        return counted_ ? peakResidentBytes() - before_ : -1;
    }

private:
    static qint64 held() {
        const qint64 live = liveHeapBytes();
        return live >= 0 ? live : residentBytes();
    }
    bool counted_ = false;
    qint64 before_ = 0;
    qint64 most_ = 0;
};

class ReadBoundTest : public ::testing::TestWithParam<WindowRead> {
protected:
    void SetUp() override {
        Keychain::setStoreForTests(std::make_shared<MemorySecretStore>());
        CookieJar::shared()->clear();
        api = std::make_unique<API>(svc.origin());
        api->setLongestBodyForTests(kLongestRead);
    }
    void TearDown() override {
        BoundedStart::setBetweenForTests({});
        CookieJar::shared()->clear();
    }

    KeychainGuard keysBack;
    SharedApiGuard apiBack;
    ThreadedService svc;
    std::unique_ptr<API> api;
};

}  // namespace

// Each read, fifty times, beside a page's other read in the same turn, which
// leaves a connection open for the next round's. Between the start of each
// request and its bound the test holds the calling thread for as long as
// Qt's transfer thread has not reached the gate that keeps it from the
// answer, as a busy machine may hold it there: a bound set after the start
// without that gate is heard too late, every time.
TEST_P(ReadBoundTest, AnEndlessAnswerIsBoundedFromItsFirstByte) {
    const WindowRead& read = GetParam();
    svc.on("GET", "/api/providers", ThreadedService::json(R"({"max":10,"items":[]})"));
    // The read once with a short answer first: what its first use loads
    // for the rest of the run (a library, a thread's first stack) is no
    // part of a round's memory.
    svc.on("GET", "/outside/picture", ThreadedService::json("{}"));
    svc.on(read.method, read.path, read.answer.location.isEmpty() ? ThreadedService::json("{}") : read.answer);
    {
        auto first = std::make_shared<WindowReadEnd>();
        read.start(*api, svc.origin(), first);
        ASSERT_TRUE(waitUntil([&] { return first->ended(); }));
    }
    svc.on("GET", "/outside/picture", ThreadedService::endless());
    svc.on(read.method, read.path, read.answer);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        const qint64 sentBefore = svc.bytesSent();
        BoundedStart::setBetweenForTests([&svc = svc, sentBefore](const std::function<bool()>& held) {
            const QDeadlineTimer patience(30000);
            while (!held() && svc.bytesSent() - sentBefore < kLongestRead + kReadMargin && !patience.hasExpired())
                std::this_thread::yield();
        });
        RoundPeak peak;
        const int asked = svc.requestCount();
        auto end = std::make_shared<WindowReadEnd>();
        auto other = std::make_shared<WindowReadEnd>();
        read.start(*api, svc.origin(), end);
        runRead(api->load("/api/providers"), other);
        // Unbounded, the server goes on sending for as long as the test
        // waited: the wait ends at the first sign of it.
        ASSERT_TRUE(waitUntil([&] {
            peak.sample();
            return (end->ended() && other->done) || svc.bytesSent() - sentBefore > 4 * kReadMargin;
        }));
        EXPECT_LT(svc.bytesSent() - sentBefore, kLongestRead + kReadMargin);
        ASSERT_TRUE(end->done) << "the endless read never ended";
        EXPECT_EQ(end->threw, read.fails);
        ASSERT_TRUE(other->done);
        EXPECT_FALSE(other->threw);
        end->stream.reset();
        end->manager.reset();
        EXPECT_TRUE(waitUntil([&] { return svc.endlessWriting() == 0; }));
        EXPECT_LT(peak.grown(), kLongestRead + kReadMargin);

        // The request went as it was written: a read without a body
        // carries neither a length nor a coding of one.
        const QList<RecordedRequest> seen = svc.requests().mid(asked);
        const auto mine = std::find_if(seen.begin(), seen.end(), [&](const RecordedRequest& s) {
            return s.path.startsWith(read.path);
        });
        ASSERT_NE(mine, seen.end());
        EXPECT_EQ(mine->method, read.method);
        EXPECT_EQ(mine->hasHeader("Content-Length"), read.body);
        EXPECT_FALSE(mine->hasHeader("Transfer-Encoding"));
        EXPECT_EQ(mine->body.isEmpty(), !read.body);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRead, ReadBoundTest, ::testing::ValuesIn(kWindowReads),
                         [](const ::testing::TestParamInfo<WindowRead>& info) { return std::string(info.param.name); });
