// Transfers on the client's session: failures mapped to platform codes,
// redirects that keep the key at home, and replies read as they arrive.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <QTcpServer>
#include <QThread>

#include "service/api_test_fixture.h"
#include "service/network_error.h"
#include "support/thread_names.h"

using namespace tavlen;

namespace {

// A port on loopback where nothing listens.
quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

}  // namespace

TEST(ApiNetworkError, QtErrorsMapToPlatformCodes) {
    using E = QNetworkReply::NetworkError;
    using NetworkError::Ending;
    const std::tuple<E, Ending, std::optional<int>> cases[] = {
        {E::OperationCanceledError, Ending::cancelled, -999},
        {E::OperationCanceledError, Ending::none, -1001},  // Qt's own inactivity time-out
        {E::TimeoutError, Ending::none, -1001},
        {E::HostNotFoundError, Ending::none, -1003},
        {E::ConnectionRefusedError, Ending::none, -1004},
        {E::RemoteHostClosedError, Ending::none, -1005},
        {E::SslHandshakeFailedError, Ending::none, -1200},
        {E::TemporaryNetworkFailureError, Ending::none, -1009},
        {E::NetworkSessionFailedError, Ending::none, -1009},
        {E::ContentNotFoundError, Ending::none, std::nullopt},
        {E::NoError, Ending::none, std::nullopt},
    };
    for (const auto& [error, ending, code] : cases)
        EXPECT_EQ(NetworkError::platformCode(error, ending), code) << int(error);
}

TEST_F(ApiTest, NothingListeningIsCannotConnect) {
    API closed(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())));
    const auto e = thrown<APIError>(closed.account());
    ASSERT_TRUE(e && e->isConnection());
    EXPECT_EQ(e->connectionCode(), -1004);
    EXPECT_TRUE(e->retryable());
}

TEST_F(ApiTest, AStalledReplyTimesOut) {
    Answer stalled;
    stalled.stallBeforeHead = true;
    svc.on("GET", "/api/slow", stalled);
    HttpRequest req = api->request("/api/slow", "GET");
    req.timeoutMs = 300;
    const auto e = thrown<APIError>(api->send(req));
    ASSERT_TRUE(e && e->isConnection());
    EXPECT_EQ(e->connectionCode(), -1001);
}

TEST_F(ApiTest, TheOverallLimitAlsoTimesOut) {
    Answer trickle = Answer::stream({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    trickle.chunkDelayMs = 100;
    svc.on("GET", "/api/trickle", trickle);
    HttpRequest req = api->request("/api/trickle", "GET");
    req.totalTimeoutMs = 250;
    const auto e = thrown<APIError>(api->send(req));
    ASSERT_TRUE(e && e->isConnection());
    EXPECT_EQ(e->connectionCode(), -1001);
}

// A body that stops before its announced length is a lost connection, never
// a short success.
TEST_F(ApiTest, ABodyCutShortIsConnectionLost) {
    Answer closed;
    closed.raw = QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"a\":");
    svc.on("GET", "/api/closed", closed);
    const auto e = thrown<APIError>(api->send(api->request("/api/closed", "GET")));
    ASSERT_TRUE(e && e->isConnection());
    EXPECT_EQ(e->connectionCode(), -1005);
}

// A connection lost on the way is told with the name of the host that the
// shared client really talks to.
TEST_F(ApiTest, ALostConnectionNamesTheHostInUse) {
    Answer closed;
    closed.raw = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{");
    svc.on("GET", "/api/closed", closed);
    API::resetSharedForTests(svc.origin());
    const auto e = thrown<APIError>(API::shared().send(API::shared().request("/api/closed", "GET")));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->errorDescription(),
              QStringLiteral("Связь с 127.0.0.1 оборвалась. Попробуйте ещё раз (код -1005)."));
}

TEST_F(ApiTest, StreamedBytesArriveChunkByChunkAndCancelIsQuiet) {
    Answer a = Answer::stream({"data: one\r", "\ndata: \xd0", "\xb0\n", "tail"});
    a.stallAfterChunk = 3;
    a.chunkDelayMs = 20;
    svc.on("POST", "/api/messages", a);
    std::unique_ptr<Transfer> t(api->open(api->request("/api/messages", "POST", QJsonValue(QJsonObject{}))));
    QList<QByteArray> pieces;
    int heads = 0;
    QObject::connect(t.get(), &Transfer::head, [&] { ++heads; });
    QObject::connect(t.get(), &Transfer::readyRead, [&] { pieces.append(t->readAll()); });
    ASSERT_TRUE(waitUntil([&] { return pieces.join() == "data: one\r\ndata: \xd0\xb0\ntail"; }));
    EXPECT_EQ(heads, 1);
    EXPECT_EQ(t->status(), 200);
    EXPECT_EQ(t->header("Content-Type"), "text/event-stream");
    EXPECT_GE(pieces.size(), 2);  // written with pauses, they arrive apart
    bool finished = false;
    QObject::connect(t.get(), &Transfer::finished, [&] { finished = true; });
    t->cancel();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_TRUE(t->cancelled());
    ASSERT_TRUE(t->failure());
    EXPECT_EQ(t->failure()->connectionCode(), -999);
    EXPECT_TRUE(svc.waitForNoConnections());  // the transfer was really aborted
}

// A whole reply is taken as it arrives, in pieces; small ones and long ones
// (joined off the main thread) come back byte for byte.
TEST_F(ApiTest, AWholeReplyArrivingInPiecesComesBackExactly) {
    for (const qsizetype size : {qsizetype(0), qsizetype(3000), qsizetype(6 << 20)}) {
        QByteArray body(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) body[i] = char('a' + (i * 7 + i / 4099) % 26);
        QList<QByteArray> chunks;
        for (qsizetype at = 0; at < size; at += 700'000) chunks.append(body.mid(at, 700'000));
        Answer a = Answer::stream(chunks, 200, "application/json");
        a.chunkDelayMs = 2;
        svc.on("GET", "/api/long", a);
        const QByteArray got = QCoro::waitFor(api->send(api->request("/api/long", "GET")));
        EXPECT_EQ(got.size(), size);
        EXPECT_TRUE(got == body) << size;
    }
}

// A request dropped while its reply is still arriving reads nothing more
// into the dropped task.
TEST_F(ApiTest, ARequestDroppedMidReplyIsLeftSafely) {
    QList<QByteArray> chunks;
    for (int i = 0; i < 20; ++i) chunks.append(QByteArray(300'000, char('a' + i)));
    Answer a = Answer::stream(chunks, 200, "application/json");
    a.chunkDelayMs = 10;
    svc.on("GET", "/api/long", a);
    {
        QCoro::Task<QByteArray> task = api->send(api->request("/api/long", "GET"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    SUCCEED() << "no crash while the rest arrived";
}

// A reply whose body never ends, sent as fast as the socket takes it: the
// reply holds no more than its bounded buffer, and a cancel closes the
// connection at once rather than after Qt's reading has caught up.
TEST_F(ApiTest, ACancelledEndlessBodyClosesItsConnection) {
    svc.on("GET", "/api/chats/c", Answer::unending());
    QPointer<Transfer> transfer;
    std::function<void(Transfer*)> started = [&](Transfer* t) { transfer = t; };
    QCoro::Task<QByteArray> task = api->send(api->request("/api/chats/c", "GET"), std::move(started));
    ASSERT_TRUE(waitUntil([&] { return svc.bytesSent() > (64 << 20); }));
    ASSERT_TRUE(transfer && transfer->reply());
    EXPECT_GT(transfer->reply()->readBufferSize(), 0);
    EXPECT_LE(transfer->reply()->readBufferSize(), 4 << 20);
    transfer->cancel();
    EXPECT_TRUE(svc.waitForNoConnections());
    const auto e = thrown<APIError>(std::move(task));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->connectionCode(), -999);
}

// However slowly the reader takes an endless body, the reply never holds
// much more than its bound, with a request body or without, on a
// connection of its own or a shared one: Qt reads the rest only as it is
// taken. A transfer thread that hears of the bound late (once the head is
// in) has read hundreds of megabytes ahead by then on a busy machine.
TEST_F(ApiTest, AnEndlessBodyReadSlowlyStaysWithinTheBound) {
    constexpr qint64 kMostHeld = 16 << 20;
    const struct {
        const char* what;
        QByteArray method;
        bool body;
        bool fresh;
    } cases[] = {
        {"GET", "GET", false, false},
        {"POST", "POST", true, false},
        {"POST on a fresh connection", "POST", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        svc.on(c.method, "/api/endless", Answer::unending());
        HttpRequest req = c.body ? api->request("/api/endless", c.method, QJsonObject{{"a", 1}})
                                 : api->request("/api/endless", c.method);
        req.freshConnection = c.fresh;
        svc.holdAnswers([](const RecordedRequest&) { return true; });
        std::unique_ptr<Transfer> t(Transfer::start(API::session(), req));
        ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; }));
        svc.holdAnswers({});
        svc.releaseAnswer();
        // The window is busy (a long paint) as the answer comes, as it is on
        // a loaded machine: the head waits for it, the transfer thread reads on.
        QThread::msleep(300);
        qint64 held = 0;
        // The reader takes a slice a turn of the event loop, far slower than
        // loopback sends...
        qint64 taken = 0;
        ASSERT_TRUE(waitUntil([&] {
            held = std::max(held, t->bytesAvailable());
            taken += t->read(64 << 10).size();
            return taken > (8 << 20) || t->isFinished();
        }));
        EXPECT_FALSE(t->isFinished());
        // ...then pauses. Unbounded, Qt reads on at the speed of the
        // loopback, past the figure within a moment; the wait's end only
        // shows that it does not.
        waitUntil(
            [&] {
                held = std::max(held, t->bytesAvailable());
                return held > kMostHeld || t->isFinished();
            },
            1000);
        EXPECT_FALSE(t->isFinished());
        EXPECT_LE(held, kMostHeld);
        t->cancel();
        EXPECT_TRUE(waitUntil([&] { return svc.endlessWriting() == 0; }));
    }
}

TEST_F(ApiTest, RedirectsKeepTheKeyAtHome) {
    ServiceDouble other;
    api->setKey(QStringLiteral("tv_live_secret123"));
    other.on("GET", "/landing", Answer::json(200, QByteArray(R"({"ok":true})")));
    svc.on("GET", "/api/away", Answer::redirect(302, other.origin().toEncoded() + "/landing"));
    svc.on("GET", "/api/here", Answer::redirect(301, "/api/final"));
    svc.on("GET", "/api/final", Answer::json(200, QByteArray(R"({"ok":true})")));

    const API::Response away = QCoro::waitFor(api->perform(api->request("/api/away", "GET")));
    EXPECT_EQ(away.status, 200);
    EXPECT_EQ(away.url.port(), other.origin().port());
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_FALSE(other.last().hasHeader("Authorization"));
    EXPECT_EQ(other.last().header("User-Agent"), API::userAgent());

    QCoro::waitFor(api->send(api->request("/api/here", "GET")));
    EXPECT_EQ(svc.last().path, "/api/final");
    EXPECT_EQ(svc.last().header("Authorization"), "Bearer tv_live_secret123");
}

TEST_F(ApiTest, RedirectsChangeTheMethodAsBrowsersDo) {
    svc.on("POST", "/api/see", Answer::redirect(303, "/api/next"));
    svc.on("POST", "/api/temp", Answer::redirect(307, "/api/next"));
    svc.on("GET", "/api/next", Answer::json(200, QByteArray("{}")));
    svc.on("POST", "/api/next", Answer::json(200, QByteArray("{}")));
    const QJsonValue body(QJsonObject{{"x", 1}});

    QCoro::waitFor(api->send(api->request("/api/see", "POST", body)));
    EXPECT_EQ(svc.last().method, "GET");
    EXPECT_TRUE(svc.last().body.isEmpty());
    EXPECT_FALSE(svc.last().hasHeader("Content-Type"));

    QCoro::waitFor(api->send(api->request("/api/temp", "POST", body)));
    EXPECT_EQ(svc.last().method, "POST");
    EXPECT_EQ(svc.last().body, QByteArray(R"({"x":1})"));
}

TEST_F(ApiTest, EndlessRedirectsFail) {
    svc.on("GET", "/api/loop", Answer::redirect(302, "/api/loop"));
    const auto e = thrown<APIError>(api->send(api->request("/api/loop", "GET")));
    ASSERT_TRUE(e && e->isConnection());
    EXPECT_EQ(e->connectionCode(), NetworkError::tooManyRedirects);
}

// Run in a child of its own by the test below: a transfer on the session,
// then the service closes the connection the session kept open, as the
// application goes.
TEST_F(ApiTest, DISABLED_ChildLeavesAConnectionOpen) {
    svc.on("GET", "/api/x", Answer::json(200, QByteArray("{}")));
    EXPECT_FALSE(thrown<APIError>(api->send(api->request("/api/x", "GET"))));
    std::printf("threads during: %s\n", qPrintable(threadNames().join(QLatin1Char('|'))));
    std::fflush(stdout);
}

// The session's transfer thread ends with the application. Left running, it
// read the socket the service had just closed while the application was taken
// apart, and now and then the program crashed on its way out.
TEST(ApiSessionAtExit, TheTransferThreadEndsWithTheApplication) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVLEN_THREADS_AT_EXIT", "1");
    // A sharded run's split would leave the child with no test to run.
    env.remove("GTEST_TOTAL_SHARDS");
    env.remove("GTEST_SHARD_INDEX");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ApiTest.DISABLED_ChildLeavesAConnectionOpen", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << qPrintable(out);
    ASSERT_EQ(child.exitCode(), 0) << qPrintable(out);

    auto threads = [&](const char* when) {
        const QRegularExpression line(QStringLiteral("^threads %1: (.*)$").arg(QLatin1String(when)),
                                      QRegularExpression::MultilineOption);
        const auto match = line.match(out);
        return match.hasMatch() ? match.captured(1).split(QLatin1Char('|')) : QStringList();
    };
    const QStringList during = threads("during");
    const QStringList atExit = threads("at exit");
    ASSERT_FALSE(atExit.isEmpty()) << qPrintable(out);
    const auto isTransferThread = [](const QString& name) { return name.startsWith(QLatin1String("QNetworkAccess")); };
    // The child's transfer really ran on a thread of its own...
    EXPECT_TRUE(std::any_of(during.begin(), during.end(), isTransferThread)) << qPrintable(during.join(", "));
    // ...and it is gone once the application is.
    EXPECT_FALSE(std::any_of(atExit.begin(), atExit.end(), isTransferThread)) << qPrintable(atExit.join(", "));
}
