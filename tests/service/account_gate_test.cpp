// The client's boundary between two accounts. A request is checked at the
// last step before the wire: one built before the era moved on, one whose
// body was still being written off the main thread when the gate closed,
// one Qt queued behind six busy connections, a redirect's next leg, one
// asked while the gate is closed: none reaches the service, each fails
// quietly as a cancel, while the request that ends the account goes.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <functional>
#include <vector>

#include "service/account_gate.h"
#include "service/api_test_fixture.h"

namespace {

class AccountGateTest : public ApiTest {
public:
    // The table's rows are told what the fixture has.
    using ApiTest::api;
    using ApiTest::svc;

    // A request to `path` of the client, run to its end; the failure it
    // threw, if any.
    std::optional<APIError> sent(const QString& path) { return thrown<APIError>(api->send(api->request(path, "GET"))); }
    static bool cancelled(const std::optional<APIError>& e) {
        return e && e->isConnection() && e->connectionCode() == NetworkError::cancelled;
    }
    // The request that ends the account, sent while the gate is closed.
    void endingGoes() {
        const qsizetype before = svc.requestsTo("POST", "/api/account/keys/select").size();
        const QJsonObject body{{"user_id", 9}};
        const auto e = thrown<APIError>(api->endAccount(QStringLiteral("/api/account/keys/select"), "POST", body));
        EXPECT_FALSE(e) << "the ending request failed";
        EXPECT_EQ(svc.requestsTo("POST", "/api/account/keys/select").size(), before + 1);
    }
};

}  // namespace

TEST_F(AccountGateTest, NothingOfAnAccountLeftGoesButTheRequestThatEndsIt) {
    svc.on("POST", "/api/account/keys/select", Answer::json(200, QByteArray("{}")));
    svc.on("GET", "/api/late", Answer::json(200, QByteArray("{}")));
    svc.on("GET", "/api/after", Answer::json(200, QByteArray("{}")));
    svc.onPrefix("PUT", "/api/chats/", [](const RecordedRequest&) { return Answer::json(200, QByteArray("{}")); });
    svc.onPrefix("PATCH", "/api/chats/", [](const RecordedRequest&) { return Answer::json(200, QByteArray("{}")); });
    svc.on("GET", "/api/moved", Answer::redirect(302, "/api/late"));
    svc.on("GET", "/api/busy", Answer::json(200, QByteArray("{}")));

    const struct Row {
        const char* name;
        // Starts what must not go, closes the gate at the moment the row
        // names, and returns how the request ended.
        std::function<std::optional<APIError>(AccountGateTest&)> play;
        // The request that must never reach the service.
        QByteArray method, path;
    } rows[] = {
        {"built before the era moved on",
         [](AccountGateTest& f) {
             HttpRequest req = f.api->request(QStringLiteral("/api/late"), "GET");
             AccountGate::next();
             return thrown<APIError>(f.api->send(std::move(req)));
         },
         "GET", "/api/late"},
        {"asked while the gate is closed", [](AccountGateTest& f) {
             AccountGate::close();
             return f.sent(QStringLiteral("/api/late"));
         },
         "GET", "/api/late"},
        {"a chat of a few megabytes whose body is written aside as the gate closes",
         [](AccountGateTest& f) {
             QJsonArray messages;
             const QString text(1 << 20, QLatin1Char('x'));
             for (int i = 0; i < 4; ++i)
                 messages.append(QJsonObject{{"id", QString::number(i)}, {"role", "user"}, {"content", text}});
             // The body is written on a worker: the gate closes before it is back.
             QCoro::Task<void> put = f.api->putChat(QStringLiteral("c1"), QStringLiteral("Большой"), 1, 2, messages);
             AccountGate::close();
             return thrown<APIError>(std::move(put));
         },
         "PUT", "/api/chats/c1"},
        {"a rename Qt queued behind six busy connections",
         [](AccountGateTest& f) {
             f.svc.holdAnswers([](const RecordedRequest& r) { return r.pathOnly() == "/api/busy"; });
             std::vector<QCoro::Task<QByteArray>> busy;
             for (int i = 0; i < 6; ++i) busy.push_back(f.api->send(f.api->request(QStringLiteral("/api/busy"), "GET")));
             EXPECT_TRUE(waitUntil([&] { return f.svc.answersKept() == 6; })) << "six requests never went";
             QCoro::Task<void> rename = f.api->renameChat(QStringLiteral("c1"), QStringLiteral("Новое"));
             // Long enough for Qt to have queued it; it has no connection to go on.
             QTest::qWait(50);
             EXPECT_TRUE(f.svc.requestsTo("PATCH", "/api/chats/c1").isEmpty()) << "the rename found a connection";
             AccountGate::close();
             f.endingGoes();
             f.svc.holdAnswers({});
             while (f.svc.answersKept() > 0) f.svc.releaseAnswer();
             for (QCoro::Task<QByteArray>& t : busy)
                 EXPECT_TRUE(f.cancelled(thrown<APIError>(std::move(t)))) << "a busy read was not aborted";
             return thrown<APIError>(std::move(rename));
         },
         "PATCH", "/api/chats/c1"},
        {"a redirect's next leg after the era moved on",
         [](AccountGateTest& f) {
             f.svc.holdAnswers([](const RecordedRequest& r) { return r.pathOnly() == "/api/moved"; });
             QCoro::Task<QByteArray> moved = f.api->send(f.api->request(QStringLiteral("/api/moved"), "GET"));
             EXPECT_TRUE(waitUntil([&] { return f.svc.answersKept() == 1; }));
             // The era moves on as a start after a change of scope moves it:
             // the redirect is followed in an era that is no longer its own.
             AccountGate::next();
             f.svc.holdAnswers({});
             f.svc.releaseAnswer();
             return thrown<APIError>(std::move(moved));
         },
         "GET", "/api/late"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AccountGate::resetForTests();
        svc.clearRequests();
        const std::optional<APIError> e = row.play(*this);
        EXPECT_TRUE(cancelled(e)) << "it did not end as a quiet cancel";
        if (AccountGate::closed()) endingGoes();
        // Once open again, a request goes; one Qt still held for the same
        // host would have gone before it.
        AccountGate::open();
        EXPECT_FALSE(sent(QStringLiteral("/api/after"))) << "the gate opened again lets nothing through";
        EXPECT_TRUE(svc.requestsTo(row.method, row.path).isEmpty()) << "it reached the service";
    }
}
