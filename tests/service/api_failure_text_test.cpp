// The text a failed call shows must name the real cause: a reply that came
// but did not decode is told as a reply that could not be read, and a machine without a
// network is told so, whatever Qt's own error was.
#include <QTcpServer>

#include "api_test_fixture.h"
#include "service/network_error.h"
#include "stream_test_helpers.h"

using namespace tavlen;

namespace {

const QString unreadable = QStringLiteral("Ответ сервиса не удалось прочитать.");

quint16 closedLocalPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Back to what every test finds: online (the test programs' main).
struct OfflineForTest {
    explicit OfflineForTest(bool offline) { NetworkError::setOfflineForTests(offline); }
    ~OfflineForTest() { NetworkError::setOfflineForTests(false); }
};

}  // namespace

TEST_F(ApiTest, AnUndecodableSuccessIsAnUnreadableReplyNotTheNetwork) {
    for (const char* body : {"<html>ok</html>", R"({"balance":"lots"})", ""}) {
        svc.on("GET", "/api/account", Answer::json(200, body));
        const Failure f = failureOf(api->account());
        ASSERT_TRUE(f) << body;
        const APIError e = API::wrap(f.error);
        EXPECT_EQ(e.errorDescription(), unreadable) << body;
        EXPECT_TRUE(e.retryable());
    }
    // Any other error still says the connection failed.
    EXPECT_NE(API::wrap(std::make_exception_ptr(std::runtime_error("x"))).errorDescription(), unreadable);
}

TEST_F(ApiTest, WithoutANetworkAFailedCallIsNoInternet) {
    API closed(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedLocalPort())));
    {
        OfflineForTest offline(true);
        const auto e = thrown<APIError>(closed.account());
        ASSERT_TRUE(e && e->isConnection());
        EXPECT_EQ(e->connectionCode(), -1009);
        EXPECT_TRUE(e->errorDescription().startsWith(QStringLiteral("Нет интернета.")));
        // A reply of the service is still its own answer.
        svc.on("GET", "/api/account", Answer::json(500, R"({"error":"x"})"));
        const auto server = thrown<APIError>(api->account());
        ASSERT_TRUE(server);
        EXPECT_TRUE(server->isServer());
    }
    OfflineForTest online(false);
    const auto e = thrown<APIError>(closed.account());
    ASSERT_TRUE(e && e->isConnection());
    EXPECT_EQ(e->connectionCode(), -1004);
}
