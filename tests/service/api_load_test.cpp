// Whether a reply parsed is decided once, by the client: a load whose 200
// body is not JSON of the kind it expects fails like a failed status, with
// the retryable error the pages show; the typed reads fail on such a body too.
#include "service/api_test_fixture.h"
#include "service/decoding_error.h"
#include "engine/failure_reason.h"
#include "engine/failure_text.h"

using namespace tavlen;

TEST_F(ApiTest, ALoadTakesOnlyABodyOfTheKindItExpects) {
    using E = API::Expect;
    const struct {
        QByteArray body;
        E expect;
        bool ok;
    } cases[] = {
        {R"({"items": [)", E::object, false},
        {R"({"items": [1]})", E::object, true},
        {"", E::object, false},
        {"null", E::object, false},
        {"5", E::object, false},
        {R"("text")", E::object, false},
        {"<html>busy</html>", E::object, false},
        {"[1, 2]", E::object, false},
        {"[1, 2]", E::array, true},
        {"{}", E::array, false},
        {"[1, 2", E::array, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        svc.on("GET", "/api/x", Answer::json(200, c.body));
        const auto e = thrown<APIError>(api->load("/api/x", c.expect));
        EXPECT_EQ(!e, c.ok);
        if (e) {
            EXPECT_TRUE(e->retryable());
            EXPECT_EQ(e->errorDescription(), APIError::undecodable().errorDescription());
        }
    }
}

TEST_F(ApiTest, TypedReadsFailOnACutBody) {
    for (const char* path : {"/api/account", "/api/models", "/api/chats"})
        svc.on("GET", path, Answer::json(200, QByteArray(R"({"data": [)")));
    EXPECT_TRUE(thrown<DecodingError>(api->account()));
    EXPECT_TRUE(thrown<DecodingError>(api->models()));
    EXPECT_TRUE(thrown<DecodingError>(api->chats()));
}

// One cause, one text: a reply that could not be read says so the same way
// wherever it is told, and says nothing of an answer never asked for.
TEST_F(ApiTest, AnUnreadableReplyHasOneText) {
    svc.on("GET", "/api/x", Answer::json(200, QByteArray(R"({"items": [)")));
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"data": [)")));
    const auto cut = thrown<APIError>(api->load("/api/x"));
    const auto typed = thrown<DecodingError>(api->account());
    ASSERT_TRUE(cut && typed);
    for (const std::exception_ptr& e : {std::make_exception_ptr(*cut), std::make_exception_ptr(*typed)}) {
        EXPECT_EQ(failureText(e), "Ответ сервиса не удалось прочитать.");
        EXPECT_EQ(failureReason(e), failureText(e));
        EXPECT_TRUE(failureRetryable(e));
    }
}
