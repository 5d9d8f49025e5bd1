// Ids that come from the service or a file, taken into a request path: each
// reaches the service as one segment, exactly as written, or the request is
// refused before anything is sent. Checked on the request line the service
// double receives, not on the text the client built.
#include <functional>

#include "state/ext_record.h"
#include "service/api.h"
#include "service/api_error.h"
#include "service/cookie_jar.h"
#include "service/keychain.h"
#include "settings/path_id.h"
#include "support/coro_wait.h"
#include "support/service_double.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

// One call that takes an id, with the request line it must produce: prefix, encoded segment,
// suffix.
struct PathCall {
    const char* name;
    QByteArray method;
    QByteArray prefix;
    QByteArray suffix;
    // The id comes by reference and most of the calls are lambdas that are coroutines. Neither the
    // string nor the captures are copied into the coroutine, so the call table and the ids must
    // outlive the running task.
    std::function<QCoro::Task<void>(const QString& id)> run;
};

// Takes the id by value, so the coroutine owns its copy.
QCoro::Task<void> sessionEnd(QString id) {
    // As the sessions card builds it: an id that gives no segment offers no action.
    const std::optional<QString> seg = PathId::segment(J(QJsonValue(id)));
    // Thrown before callRaw, so nothing is sent, and with the same code as the other refusals,
    // which lets one check cover them all.
    if (!seg) throw APIError::server(QStringLiteral("invalid_id"), 400);
    co_await API::shared().callRaw(QStringLiteral("/api/account/sessions/") + *seg, "DELETE", std::nullopt);
}

class PathIds : public ::testing::Test {
protected:
    void SetUp() override {
        Keychain::setStoreForTests(std::make_shared<MemorySecretStore>());
        CookieJar::shared()->clear();
        API::resetSharedForTests(svc.origin());
        // Any path under /api/ succeeds for these five methods, so a wrongly built path shows up
        // as a wrong request line and not as a failed call.
        for (const QByteArray method : {"GET", "PUT", "PATCH", "DELETE", "POST"})
            svc.onPrefix(method, "/api/", [](const RecordedRequest&) {
                return Answer::json(200, QByteArray(R"({"messages":[],"items":[]})"));
            });
    }
    // Members are built before SetUp runs, so both guards exist before it changes the shared
    // state. They are destroyed in reverse order: the service double goes before the two guards
    // do.
    KeychainGuard keysBack;
    SharedApiGuard apiBack;
    ServiceDouble svc;
    ExtRecord ext;
};

}  // namespace

// Each of the nine calls is run with each of the nine ids, so a new call that takes an id needs
// just one more row.
TEST_F(PathIds, EveryIdTravelsAsOneSegmentOrNotAtAll) {
    API& api = API::shared();
    const PathCall calls[] = {
        {"chat", "GET", "/api/chats/", "", [&](const QString& id) -> QCoro::Task<void> { co_await api.chat(id); }},
        {"putChat", "PUT", "/api/chats/", "",
         [&](const QString& id) -> QCoro::Task<void> { co_await api.putChat(id, "t", 1, 2, QJsonArray()); }},
        {"putChatText", "PUT", "/api/chats/", "",
         [&](const QString& id) -> QCoro::Task<void> { co_await api.putChatText(id, "t", 1, 2, "[]"); }},
        {"renameChat", "PATCH", "/api/chats/", "",
         [&](const QString& id) -> QCoro::Task<void> { co_await api.renameChat(id, "t"); }},
        {"deleteChat", "DELETE", "/api/chats/", "",
         [&](const QString& id) -> QCoro::Task<void> { co_await api.deleteChat(id); }},
        {"extension put", "PUT", "/api/extensions/", "",
         [&](const QString& id) -> QCoro::Task<void> { co_await ext.setEnabled(id, "skill", true); }},
        {"extension remove", "DELETE", "/api/extensions/", "",
         [&](const QString& id) -> QCoro::Task<void> { co_await ext.remove(id); }},
        {"extension refresh", "POST", "/api/extensions/", "/refresh",
         [&](const QString& id) -> QCoro::Task<void> { co_await ext.refresh(id); }},
        {"session end", "DELETE", "/api/account/sessions/", "", &sessionEnd},
    };
    // The id, and the segment the service must receive (none: refused).
    const std::pair<QString, std::optional<QByteArray>> ids[] = {
        {"..", std::nullopt},
        {".", std::nullopt},
        {"a.b", "a.b"},
        {"...", "..."},
        {"x/y", "x%2Fy"},
        {"../x", "..%2Fx"},
        {"%2F", "%252F"},
        {"%2E%2E", "%252E%252E"},
        {QString::fromUtf8("ключ"), "%D0%BA%D0%BB%D1%8E%D1%87"},
    };
    for (const PathCall& call : calls) {
        // A percent sign is encoded like any other special character: "%2F" must arrive as
        // "%252F". Passed on as it stands, it would be read as a slash at the other end.
        for (const auto& [id, segment] : ids) {
            SCOPED_TRACE(std::string(call.name) + " " + id.toStdString());
            // Forgets the requests of the previous pair, which would otherwise be counted for this
            // one.
            svc.clearRequests();
            const auto refused = thrown<APIError>(call.run(id));
            QList<QByteArray> lines;
            // Requests with another method are left out, so a call may send a further request of a
            // different kind without failing the comparison.
            for (const RecordedRequest& r : svc.requests())
                if (r.method == call.method) lines << r.path;
            if (!segment) {
                ASSERT_TRUE(refused);
                EXPECT_EQ(refused->code(), QStringLiteral("invalid_id"));
                EXPECT_EQ(refused->errorDescription(),
                          QStringLiteral("У этой записи неподходящий идентификатор, запрос не отправлен."));
                // value(0) gives an empty array when the list is empty, where first() would not be
                // allowed.
                EXPECT_TRUE(lines.isEmpty()) << lines.value(0).toStdString();
            } else {
                EXPECT_FALSE(refused);
                // Comparing the whole list also catches a request sent twice. For "x/y" the
                // refresh call must give exactly one line, /api/extensions/x%2Fy/refresh.
                EXPECT_EQ(lines, QList<QByteArray>{call.prefix + *segment + call.suffix});
            }
        }
    }
}
