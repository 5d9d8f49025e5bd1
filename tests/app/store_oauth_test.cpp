#include "store_fixture.h"

#include <QTimer>
#include <QUrlQuery>

#include "service/api_error.h"
#include "service/auth_flow.h"
#include "support/coro_wait.h"

using namespace tavlen;

namespace {

// The browser is played by the test: it records the page and comes back with
// the callback address given.
class StoreOAuth : public StoreFixture {
protected:
    void comeBackWith(const QString& callback) {
        store->auth().opener = [this, callback](const QUrl& url) {
            opened << url;
            QTimer::singleShot(0, store.get(), [this, callback] { store->auth().deliver(QUrl(callback)); });
            return true;
        };
    }
    QList<QUrl> opened;
};

}  // namespace

TEST_F(StoreOAuth, GitHubStartsWithTheChallengeAndFinishesWithTheCode) {
    svc.on("GET", "/api/github/oauth/start", Answer::json(200, R"({"url":"https://github.example/authorize?x=1"})"));
    svc.on("POST", "/api/github/oauth/finish", Answer::json(200, R"({"ok":true})"));
    comeBackWith("tavlen://oauth?t=code-1");
    const std::optional<J> result = QCoro::waitFor(store->connectOAuth("github"));
    EXPECT_FALSE(result);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), "github.example");
    const RecordedRequest start = svc.requestsTo("GET", "/api/github/oauth/start").value(0);
    const QByteArray challenge = start.path.mid(start.path.indexOf("app=") + 4);
    EXPECT_TRUE(challenge.endsWith("&for=extensions"));
    EXPECT_GT(challenge.size(), QByteArray("&for=extensions").size() + 20);
    const QJsonObject finish = svc.requestsTo("POST", "/api/github/oauth/finish").value(0).json();
    EXPECT_EQ(finish["t"].toString(), "code-1");
    EXPECT_GE(finish["verifier"].toString().size(), 43);
}

TEST_F(StoreOAuth, AnExtensionGetsItsReplyAndItsIdEscaped) {
    svc.on("GET", "/api/extensions/my%20ext/oauth/start", Answer::json(200, R"({"url":"https://p.example/a"})"));
    svc.on("POST", "/api/extensions/my%20ext/oauth/finish", Answer::json(200, R"({"connected":true,"name":"X"})"));
    comeBackWith("tavlen://oauth?other=1");
    const std::optional<J> result = QCoro::waitFor(store->connectOAuth("my ext"));
    ASSERT_TRUE(result);
    EXPECT_TRUE((*result)["connected"].boolean());
    EXPECT_EQ((*result)["name"].str(), QString("X"));
    const QJsonObject finish = svc.requestsTo("POST", "/api/extensions/my%20ext/oauth/finish").value(0).json();
    EXPECT_EQ(finish["n"].toString(), "");  // no code in the callback
    EXPECT_TRUE(finish.contains("n"));
}

TEST_F(StoreOAuth, ASlashIsEncodedAsOneSegmentAndDotIdsAreRefused) {
    svc.on("GET", "/api/extensions/team%2Ftool/oauth/start", Answer::json(200, R"({"url":"https://p.example/a"})"));
    svc.on("POST", "/api/extensions/team%2Ftool/oauth/finish", Answer::json(200, "{}"));
    comeBackWith("tavlen://oauth?n=c");
    EXPECT_TRUE(QCoro::waitFor(store->connectOAuth("team/tool")));
    EXPECT_EQ(svc.requestsTo("GET", "/api/extensions/team%2Ftool/oauth/start").size(), 1);
    EXPECT_EQ(svc.requestsTo("POST", "/api/extensions/team%2Ftool/oauth/finish").size(), 1);
    EXPECT_TRUE(svc.requestsTo("GET", "/api/extensions/team/tool/oauth/start").isEmpty());
    // A path climbing out of the extension stays inside its one segment.
    svc.on("GET", "/api/extensions/..%2Fgithub/oauth/start", Answer::json(200, R"({"url":"https://p.example/a"})"));
    svc.on("POST", "/api/extensions/..%2Fgithub/oauth/finish", Answer::json(200, "{}"));
    EXPECT_TRUE(QCoro::waitFor(store->connectOAuth("../github")));
    EXPECT_TRUE(svc.requestsTo("GET", "/api/github/oauth/start").isEmpty());
    svc.clearRequests();
    for (const char* id : {"..", "."}) EXPECT_TRUE(thrown<APIError>(store->connectOAuth(id))) << id;
    EXPECT_TRUE(svc.requests().isEmpty());
}

TEST_F(StoreOAuth, ARefusalInTheCallbackEndsWithoutFinishing) {
    svc.on("GET", "/api/github/oauth/start", Answer::json(200, R"({"url":"https://github.example/a"})"));
    comeBackWith("tavlen://oauth?why=denied");
    const auto error = thrown<ServerMessage>(store->connectOAuth("github"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, QString("oauth"));
    EXPECT_EQ(error->message, QString("denied"));
    EXPECT_EQ(error->status, 400);
    EXPECT_TRUE(svc.requestsTo("POST", "/api/github/oauth/finish").isEmpty());
}

TEST_F(StoreOAuth, AStartWithoutAddressOpensNoBrowser) {
    for (const QByteArray& reply :
         {QByteArray(R"({"url":""})"), QByteArray(R"({})"), QByteArray(R"({"url":"not a url"})")}) {
        svc.on("GET", "/api/github/oauth/start", Answer::json(200, reply));
        comeBackWith("tavlen://oauth?t=x");
        const auto error = thrown<APIError>(store->connectOAuth("github"));
        ASSERT_TRUE(error) << reply.toStdString();
        EXPECT_TRUE(error->isNetwork());
    }
    EXPECT_TRUE(opened.isEmpty());
}
