// User texts and retry rules of the service errors.
#include <gtest/gtest.h>

#include "service/api.h"
#include "service/api_error.h"
#include "service/decoding_error.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

// One error with the exact text and retry answer it must give; the name shows up in the failure
// trace.
struct ErrorCase {
    const char* name;
    APIError error;
    QString text;
    bool retryable;
};

// Asked for at each use, because the host follows the shared client and is not a constant.
QString host() {
    return APIError::serviceHost();
}

}  // namespace

// Text and retry rule are decided separately. A known code picks the text before the status does,
// and an unknown or missing code leaves it to the status.
TEST(ApiError, TextsAndRetryRules) {
    const QString again = QStringLiteral("Не удалось ответить. Попробуйте ещё раз.");
    const QString balance = QStringLiteral("Недостаточно токенов. Пополните баланс.");
    const QString relogin = QStringLiteral("Нужно войти заново.");
    // The balance code with 503 is not retryable although 503 alone is, while invalid_token with
    // 503 asks for a new login and stays retryable. Codes match by exact case: "Too_Large" counts
    // as unknown, so 503 decides. The general "try again" text does not imply a retry: 418 shows
    // it and is not retryable.
    const ErrorCase cases[] = {
        {"balance code wins over a retryable status", APIError::server(QStringLiteral("insufficient_balance"), 503),
         balance, false},
        {"402 without code", APIError::server(std::nullopt, 402), balance, false},
        {"code wins over 402", APIError::server(QStringLiteral("too_large"), 402),
         QStringLiteral("Файл слишком большой. Попробуйте поменьше."), false},
        {"status 0", APIError::server(std::nullopt, 0), again, true},
        {"code differing in case does not match", APIError::server(QStringLiteral("Too_Large"), 503), again, true},
        {"daily pictures", APIError::server(QStringLiteral("photo_daily_free"), 429),
         QStringLiteral("Бесплатные картинки на сегодня закончились. Они вернутся завтра."), true},
        {"invalid key", APIError::server(QStringLiteral("invalid_key"), 400),
         QStringLiteral("Ключ не подошёл. Проверьте, что он скопирован целиком (tv_live_…)."), false},
        {"support rate", APIError::server(QStringLiteral("support_rate"), 429),
         QStringLiteral("Слишком много вопросов подряд. Попробуйте чуть позже."), true},
        {"no key", APIError::server(QStringLiteral("no_key"), 403),
         QStringLiteral("К аккаунту не привязан ключ Tavlen. Привяжите его в кабинете, раздел «Настройки»."), false},
        {"model not found", APIError::server(QStringLiteral("model_not_found"), 404),
         QStringLiteral("Эта модель сейчас недоступна. Выберите другую."), false},
        {"invalid token with a retryable status", APIError::server(QStringLiteral("invalid_token"), 503), relogin,
         true},
        {"blocked key with a plain status", APIError::server(QStringLiteral("key_blocked"), 403), relogin, false},
        {"unauthorized", APIError::unauthorized(), relogin, false},
        {"unknown code, 529", APIError::server(QStringLiteral("whatever"), 529), again, true},
        {"418", APIError::server(std::nullopt, 418), again, false},
        {"no internet", APIError::connection(-1009),
         QStringLiteral("Нет интернета. Проверьте подключение (код -1009)."), true},
        {"time-out", APIError::connection(-1001),
         host() + QStringLiteral(" долго не отвечает. Попробуйте ещё раз (код -1001)."), true},
        {"cancelled", APIError::connection(-999),
         QStringLiteral("Связь с ") + host() + QStringLiteral(" оборвалась. Попробуйте ещё раз (код -999)."), true},
        {"network", APIError::network(),
         QStringLiteral("Нет связи с ") + host() + QStringLiteral(". Проверьте интернет и попробуйте ещё раз."), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.errorDescription(), c.text);
        EXPECT_EQ(c.error.retryable(), c.retryable);
        // what() must give the same text in UTF-8. EXPECT_STREQ compares the characters; EXPECT_EQ
        // on two char pointers would compare addresses.
        EXPECT_STREQ(c.error.what(), c.text.toUtf8().constData());
    }
}

// No code is passed, so the status alone decides. The whole range from 0 to 599 is walked, which
// also catches a status that became retryable unnoticed: 501 must stay out although 500 and 502
// are in.
TEST(ApiError, RetryableStatusesAreExactlyTheListedOnes) {
    // A change to the retryable statuses has to be made here as well. 0 is part of the list.
    const QList<int> listed = {0, 408, 425, 429, 500, 502, 503, 504, 520, 522, 524, 529};
    for (int status = 0; status < 600; ++status)
        EXPECT_EQ(APIError::server(std::nullopt, status).retryable(), listed.contains(status)) << status;
}

// The connection texts name the host the program talks to, whichever
// origin was chosen, not the built-in one.
TEST(ApiError, TextsNameTheHostInUse) {
    // Taken before the shared client is replaced and held to the end of the test, since the client
    // is shared by the whole program and later tests use it too.
    const SharedApiGuard apiBack;
    API::resetSharedForTests(QUrl(QStringLiteral("https://gateway.other.example")));
    // The bare host, without the scheme of the origin.
    EXPECT_EQ(host(), "gateway.other.example");
    // -1005 gets the same wording as -999 in the table above, and -1001 has its own.
    EXPECT_EQ(APIError::connection(-1005).errorDescription(),
              QStringLiteral("Связь с gateway.other.example оборвалась. Попробуйте ещё раз (код -1005)."));
    EXPECT_EQ(APIError::connection(-1001).errorDescription(),
              QStringLiteral("gateway.other.example долго не отвечает. Попробуйте ещё раз (код -1001)."));
}

// A message from the service wins over the text for the code. If the message is empty or absent,
// the text is the one APIError::server gives for the same code and status, so the two must stay in
// step.
TEST(ServerMessage, TextPrefersTheMessage) {
    EXPECT_EQ(ServerMessage(QStringLiteral("no_key"), QString(), 403).errorDescription(),
              APIError::server(QStringLiteral("no_key"), 403).errorDescription());
    EXPECT_EQ(ServerMessage(QStringLiteral("no_key"), std::nullopt, 403).errorDescription(),
              APIError::server(QStringLiteral("no_key"), 403).errorDescription());
    // A message without a translation is shown as the service wrote it.
    EXPECT_EQ(ServerMessage(QStringLiteral("no_key"), QStringLiteral("Quota exceeded for zz"), 403).errorDescription(),
              QStringLiteral("Quota exceeded for zz"));
    // With neither code nor message the status is what remains, and 402 gives the balance text.
    EXPECT_EQ(ServerMessage(std::nullopt, std::nullopt, 402).errorDescription(),
              QStringLiteral("Недостаточно токенов. Пополните баланс."));
}

TEST(ApiError, WrapKeepsApiErrorsAndTurnsTheRestIntoNetwork) {
    // The parameter is auto so that the exception keeps its own type. Taken by value as a base
    // class it would be sliced, and wrap could no longer tell an APIError from the rest.
    auto wrapped = [](auto error) { return API::wrap(std::make_exception_ptr(error)); };
    EXPECT_TRUE(wrapped(APIError::unauthorized()).isUnauthorized());
    const APIError c = wrapped(APIError::connection(-1009));
    EXPECT_TRUE(c.isConnection());
    // The connection code has to survive the wrapping, because the text shown depends on it.
    EXPECT_EQ(c.connectionCode(), -1009);
    // isNetwork() is also true for a reply that came but did not decode, so it does not prove that
    // the connection failed.
    EXPECT_TRUE(wrapped(DecodingError(QStringLiteral("bad"))).isNetwork());
    EXPECT_TRUE(wrapped(std::runtime_error("x")).isNetwork());
}

// A code is found when the body is a JSON object whose "error" is a string. Another kind of value,
// a top-level array, HTML or an empty body gives nullopt without throwing, and the status then
// decides: nullopt with 402 still gives the balance text.
TEST(ApiError, ErrorCodeOfAFailedBody) {
    EXPECT_EQ(API::errorCode(R"({"error":"too_large"})"), QStringLiteral("too_large"));
    EXPECT_EQ(API::errorCode(R"({"error":{"message":"m"}})"), std::nullopt);
    EXPECT_EQ(API::errorCode(R"({"error":5})"), std::nullopt);
    EXPECT_EQ(API::errorCode(R"(["error"])"), std::nullopt);
    EXPECT_EQ(API::errorCode("<html>oops</html>"), std::nullopt);
    EXPECT_EQ(API::errorCode(""), std::nullopt);
}
