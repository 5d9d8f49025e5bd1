// Key sign-in and sign-out: the key, the keychain item and the origin's cookies.
#include <QNetworkCookie>

#include "service/api_test_fixture.h"

using namespace tavlen;

namespace {

// The origin is resolved against an API path, so the list holds what a real request there would
// carry, with path matching included.
QList<QNetworkCookie> cookiesFor(const QUrl& origin) {
    return CookieJar::shared()->cookiesForUrl(origin.resolved(QUrl("/api/account")));
}

// A session cookie of the service's web sign-in, and one of another site.
void plantCookies(const QUrl& origin) {
    QNetworkCookie web("session", "w1");
    web.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
    // Setting the cookie from "/" leaves it with that path, so it also goes with requests below
    // it, such as /api/account.
    CookieJar::shared()->setCookiesFromUrl({web}, origin.resolved(QUrl("/")));
    QNetworkCookie other("other", "o1");
    other.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
    CookieJar::shared()->setCookiesFromUrl({other}, QUrl("https://elsewhere.example/"));
}

}  // namespace

// The key is given with a space and a tab before it and a newline after it. All three must be gone
// from the stored key, the keychain item and the Authorization header alike.
TEST_F(ApiTest, SignInTrimsChecksAndKeepsTheKey) {
    plantCookies(svc.origin());
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":1})")));
    QCoro::waitFor(api->signIn(" \ttv_live_12345678\n"));
    EXPECT_EQ(api->key(), QStringLiteral("tv_live_12345678"));
    EXPECT_EQ(Keychain::read(), QStringLiteral("tv_live_12345678"));
    ASSERT_EQ(svc.requests().size(), 1);
    EXPECT_EQ(svc.last().header("Authorization"), "Bearer tv_live_12345678");
    EXPECT_FALSE(svc.last().hasHeader("Cookie"));  // the web session ended first
    EXPECT_TRUE(cookiesFor(svc.origin()).isEmpty());
    EXPECT_EQ(cookiesFor(QUrl("https://elsewhere.example")).size(), 1);
}

TEST_F(ApiTest, MalformedKeysAreRefusedWithoutARequest) {
    // After trimming, these have 12 characters, 12 with a capital prefix, 10, none, and 16 with
    // another prefix. The shortest key accepted below has 13.
    const QString keys[] = {"tv_12345678a", "TV_123456789", "  tv_1234567 ", "", "sk_1234567890123"};
    for (const QString& k : keys) {
        const auto e = thrown<APIError>(api->signIn(k));
        ASSERT_TRUE(e) << k.toStdString();
        EXPECT_EQ(e->code(), QStringLiteral("invalid_key"));
        // No request went out, so this 400 is made by the client itself. A key refused by the
        // service has the same code but keeps the service's 401.
        EXPECT_EQ(e->status(), 400);
    }
    EXPECT_TRUE(svc.requests().isEmpty());
    svc.on("GET", "/api/account", Answer::json(200, QByteArray("{}")));
    QCoro::waitFor(api->signIn("tv_123456789a"));  // 13 characters pass
    EXPECT_EQ(svc.requests().size(), 1);
}

TEST_F(ApiTest, RefusedKeysLeaveNoKeyAndTheOldItem) {
    // Saved after the fixture made its client, so api still holds no key. The item is there to
    // show that a failed sign-in does not overwrite it.
    Keychain::save("tv_live_older_key");
    svc.on("GET", "/api/account", Answer::json(401, QByteArray(R"({"error":"invalid_token"})")));
    const auto refused = thrown<APIError>(api->signIn("tv_live_new_key1"));
    ASSERT_TRUE(refused);
    // The service's own code, invalid_token, is replaced for a 401, while the 500 below passes
    // through with its code, boom, unchanged.
    EXPECT_EQ(refused->code(), QStringLiteral("invalid_key"));
    EXPECT_EQ(refused->status(), 401);
    EXPECT_EQ(svc.requests().size(), 1);
    EXPECT_FALSE(api->key());
    EXPECT_EQ(Keychain::read(), QStringLiteral("tv_live_older_key"));

    svc.on("GET", "/api/account", Answer::json(500, QByteArray(R"({"error":"boom"})")));
    const auto broken = thrown<APIError>(api->signIn("tv_live_new_key1"));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->code(), QStringLiteral("boom"));
    EXPECT_EQ(broken->status(), 500);
    EXPECT_FALSE(api->key());
}

TEST_F(ApiTest, SignOutOfAKeySessionSendsNothing) {
    Keychain::save("tv_live_12345678");
    // The fixture's client was made while the keychain was empty, so a key session needs a client
    // created after the save.
    API keyed(svc.origin());
    EXPECT_EQ(keyed.key(), QStringLiteral("tv_live_12345678"));  // read once at creation
    // With a key in use, even a live session cookie must not cause a DELETE, yet the cookie is
    // still cleared.
    plantCookies(svc.origin());
    QCoro::waitFor(keyed.signOut());
    EXPECT_TRUE(svc.requests().isEmpty());
    EXPECT_FALSE(keyed.key());
    EXPECT_FALSE(Keychain::read());
    EXPECT_TRUE(cookiesFor(svc.origin()).isEmpty());
}

TEST_F(ApiTest, SignOutOfAWebSessionTellsTheServiceFirst) {
    plantCookies(svc.origin());
    svc.on("DELETE", "/api/auth/token", Answer::json(200, QByteArray("{}")));
    QCoro::waitFor(api->signOut());
    ASSERT_EQ(svc.requests().size(), 1);
    EXPECT_EQ(svc.last().method, "DELETE");
    EXPECT_FALSE(svc.last().hasHeader("Authorization"));
    // The cookie is what names the session to the service, so the request has to leave before the
    // jar is emptied.
    EXPECT_EQ(svc.last().header("Cookie"), "session=w1");
    EXPECT_TRUE(cookiesFor(svc.origin()).isEmpty());

    // With the service unreachable, everything local is still cleared.
    API down(QUrl(QStringLiteral("http://127.0.0.1:1")));
    plantCookies(down.base());
    // waitFor rethrows what the task throws, so this line also shows that an unreachable service
    // does not make signOut fail.
    QCoro::waitFor(down.signOut());
    EXPECT_TRUE(cookiesFor(down.base()).isEmpty());
}
