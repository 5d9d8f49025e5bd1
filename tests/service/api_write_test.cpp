// Every write of the program against a service that answers 200 with a body
// cut short. A write whose reply carries the record the program takes in
// fails as a load does, with the retryable error the cards show; a write
// whose reply the program does not read succeeds, and offers nothing to read.
#include <QJsonArray>
#include <functional>

#include "state/ext_record.h"
#include "service/api_test_fixture.h"

namespace {

// Opens an object and an array and closes neither, so parsing fails. The HTTP reply itself is
// complete, which makes this a decoding failure and not a lost connection.
const QByteArray kCut = R"({"items": [)";

class ApiWrites : public ApiTest {
protected:
    // ExtRecord is given no client below, so its requests reach this test's double only because
    // the shared client points there.
    void SetUp() override {
        ApiTest::SetUp();
        // The cards write through the shared client.
        API::resetSharedForTests(svc.origin());
    }
};

}  // namespace

TEST_F(ApiWrites, AWriteWhoseRecordDoesNotParseFailsAndOneThatReadsNothingSucceeds) {
    using E = API::Expect;
    API& shared = API::shared();
    // Returns a factory and not a task, so nothing is sent until the loop calls run. Path, method
    // and body are captured by value because the parameters are gone by then. The coroutine reads
    // them from the closure, which has to outlive it; the closures sit in the table for the whole
    // loop.
    auto record = [&shared](QString path, QByteArray method, std::optional<QJsonValue> body) {
        return [&shared, path, method, body]() -> QCoro::Task<void> {
            co_await shared.write(path, method, body, E::object);
        };
    };
    // Names no expected kind, so the reply body is not parsed and the cut body still counts as
    // success.
    auto plain = [&shared](QString path, QByteArray method, std::optional<QJsonValue> body) {
        return [&shared, path, method, body]() -> QCoro::Task<void> { co_await shared.write(path, method, body); };
    };
    // One object serves all the extension rows, so the checks after the loop see anything that any
    // of them filed.
    ExtRecord ext;
    // Bodies are made out here: the compiler mishandles a braced list inside a coroutine.
    const QJsonObject skillOn{{"kind", "skill"}, {"enabled", true}};
    const QJsonObject connector{{"kind", "connector"}, {"enabled", true}, {"token", "t"}};
    // Method and path repeat what run sends, because the loop uses them to set the answer and to
    // count requests. A row whose pair differs from the real request fails on the count. A new
    // write of the program needs a row here, with fails set according to whether its reply is
    // taken in.
    const struct {
        const char* what;
        QByteArray method;
        QByteArray path;
        std::function<QCoro::Task<void>()> run;
        bool fails;  // the reply carries a record the program takes in
    } writes[] = {
        {"daily limit", "POST", "/api/settings", record("/api/settings", "POST", QJsonObject{{"daily_limit", 5}}),
         true},
        {"cache mode", "POST", "/api/settings", plain("/api/settings", "POST", QJsonObject{{"cache_mode", "off"}}),
         false},
        {"memory text", "PUT", "/api/memory", record("/api/memory", "PUT", QJsonObject{{"text", "- a"}}), true},
        {"memory switch", "PUT", "/api/memory", record("/api/memory", "PUT", QJsonObject{{"auto", false}}), true},
        {"key switch", "POST", "/api/account/keys/select",
         plain("/api/account/keys/select", "POST", QJsonObject{{"user_id", 9}}), false},
        {"key link", "POST", "/api/account/keys", plain("/api/account/keys", "POST", QJsonObject{{"key", "tv_x"}}),
         false},
        {"key unlink", "DELETE", "/api/account/keys/9", plain("/api/account/keys/9", "DELETE", std::nullopt), false},
        {"key re-issue", "POST", "/api/account/keys/9/reissue",
         record("/api/account/keys/9/reissue", "POST", std::nullopt), true},
        {"provider add", "POST", "/api/providers", record("/api/providers", "POST", QJsonObject{{"kind", "openai"}}),
         true},
        {"provider models", "POST", "/api/providers/3/models", record("/api/providers/3/models", "POST", std::nullopt),
         true},
        {"provider delete", "DELETE", "/api/providers/3", record("/api/providers/3", "DELETE", std::nullopt), true},
        {"smart routing", "PUT", "/api/providers/3/smart",
         record("/api/providers/3/smart", "PUT", QJsonObject{{"on", true}}), true},
        {"extension switch", "PUT", "/api/extensions/tests", [&ext] { return ext.setEnabled("tests", "skill", true); },
         true},
        {"skill save", "PUT", "/api/extensions/my-skill",
         [&ext, skillOn]() -> QCoro::Task<void> { co_await ext.put("my-skill", skillOn); }, true},
        {"connector save", "PUT", "/api/extensions/notion",
         [&ext, connector]() -> QCoro::Task<void> { co_await ext.put("notion", connector); }, true},
        {"connector remove", "DELETE", "/api/extensions/web", [&ext] { return ext.remove("web"); }, false},
        {"connector test", "POST", "/api/extensions/web/refresh", [&ext] { return ext.refresh("web"); }, false},
        {"merge and top-up", "POST", "/api/redeem", record("/api/redeem", "POST", QJsonObject{{"key", "tv_live_a"}}),
         true},
        {"sessions end", "POST", "/api/account/sessions/end-others",
         plain("/api/account/sessions/end-others", "POST", std::nullopt), false},
        {"session end", "DELETE", "/api/account/sessions/s2", plain("/api/account/sessions/s2", "DELETE", std::nullopt),
         false},
        {"chat save", "PUT", "/api/chats/c1",
         [&shared] {
             return shared.putChat("c1", "T", 1, 2, QJsonArray{QJsonObject{{"role", "user"}}});
         },
         false},
        {"chat save as text", "PUT", "/api/chats/c2",
         [&shared] { return shared.putChatText("c2", "T", 1, 2, QByteArray("[]")); }, false},
        {"chat rename", "PATCH", "/api/chats/c1", [&shared] { return shared.renameChat("c1", "New"); }, false},
        {"chat delete", "DELETE", "/api/chats/c1", [&shared] { return shared.deleteChat("c1"); }, false},
        {"every chat deleted", "DELETE", "/api/chats/c3", plain("/api/chats/c3", "DELETE", std::nullopt), false},
        {"account delete", "DELETE", "/api/account",
         plain("/api/account", "DELETE", QJsonObject{{"confirm", "DELETE"}}), false},
    };
    // A load of the extension list gets a valid, empty list, so that a row's outcome depends on
    // the reply to its own write.
    svc.on("GET", "/api/extensions", Answer::json(200, QByteArray(R"({"items":[],"catalog":{}})")));
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        svc.on(w.method, w.path, Answer::json(200, kCut));
        // Some rows share a route, so the count is taken as a difference. For "cache mode" it is
        // already 1 from "daily limit" and must become 2. Exactly one more request also shows that
        // a retryable failure is not sent again by itself.
        const qsizetype before = svc.requestsTo(w.method, w.path).size();
        // Runs the write to its end and yields the APIError it threw, or nothing if it succeeded.
        const auto e = thrown<APIError>(w.run());
        EXPECT_EQ(svc.requestsTo(w.method, w.path).size(), before + 1);
        EXPECT_EQ(e.has_value(), w.fails);
        if (e) {
            EXPECT_TRUE(e->retryable());
            // Compared with the error's own text and not a literal, so rewording the message does
            // not break the test.
            EXPECT_EQ(e->errorDescription(), APIError::undecodable().errorDescription());
        }
    }
    // No record was filed from a reply that did not parse.
    EXPECT_FALSE(ext.item("tests"));
    EXPECT_FALSE(ext.item("my-skill"));
    EXPECT_FALSE(ext.item("notion"));
    // The empty name is checked as well, since a record made from an unreadable reply would have
    // no name to be filed under.
    EXPECT_FALSE(ext.item(""));
}

// A record that parses is handed on whole, of the kind the write expects;
// a reply of the other kind is no record.
TEST_F(ApiWrites, ARecordWriteTakesOnlyTheKindItExpects) {
    svc.on("PUT", "/api/memory", Answer::json(200, QByteArray(R"({"text":"- a","auto":false})")));
    const API::Raw raw =
        QCoro::waitFor(API::shared().write("/api/memory", "PUT", QJsonObject{{"auto", false}}, API::Expect::object));
    // The parsed reply comes back to the caller in json, so a card can take its new state from the
    // write without loading again.
    EXPECT_EQ(raw.json["text"].str(), "- a");
    // "[]" and "null" are valid JSON but not objects, while the empty body and "<html>" do not
    // parse at all. All four arrive with status 200 and must fail alike.
    for (const QByteArray body : {QByteArray("[]"), QByteArray(""), QByteArray("null"), QByteArray("<html>")}) {
        svc.on("PUT", "/api/memory", Answer::json(200, body));
        EXPECT_TRUE(thrown<APIError>(
            API::shared().write("/api/memory", "PUT", QJsonObject{{"auto", false}}, API::Expect::object)))
            << body.toStdString();
    }
    // A refusal is still the service's own, whatever the write expects.
    svc.on("PUT", "/api/memory", Answer::json(400, QByteArray(R"({"error":"too_long","message":"Too long"})")));
    // The refusal's body is itself a valid object, so a check of its kind alone would take it for
    // a record. The 400 has to be acted on first, and the error comes as ServerMessage.
    EXPECT_TRUE(thrown<ServerMessage>(
        API::shared().write("/api/memory", "PUT", QJsonObject{{"text", "x"}}, API::Expect::object)));
    // This write names no expected kind, and this test sets no answer for its route. Ignoring the
    // reply's body must not mean ignoring a refusal.
    EXPECT_TRUE(thrown<ServerMessage>(API::shared().write("/api/account/keys", "POST", QJsonObject{{"key", "x"}})));
}
