// The desktop sign-in: the PKCE pair, the sign-in page, the callback and the
// grant's redemption against the service double.
#include <QCryptographicHash>
#include <QUrlQuery>

#include "api_test_fixture.h"
#include "service/auth_flow.h"
#include "stream_test_helpers.h"

using namespace tavlen;

namespace {

// Starts each test in a key session, with the same key in the shared client and in the keychain,
// so a test can tell whether a sign-in kept or dropped it. The opener is replaced, so no browser
// starts: addresses are collected in opened, and openerWorks decides whether opening seems to
// succeed.
class AuthFlowTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        API::resetSharedForTests(svc.origin());
        API::shared().setKey(QStringLiteral("tv_live_keptkey123"));
        Keychain::save(QStringLiteral("tv_live_keptkey123"));
        flow.opener = [this](const QUrl& url) {
            opened << url;
            return openerWorks;
        };
        svc.on("GET", "/api/auth/desktop/redeem", Answer::empty(200).header("Set-Cookie", "sid=abc; Path=/"));
    }

    // Starts a sign-in, answers the browser with `callback`, and runs it to its end.
    Failure signIn(const QString& callback) {
        // The task runs at once up to its wait for the callback, so the page has already been
        // opened when the next line looks. catching turns an exception into a value, which lets a
        // test inspect the failure.
        auto task = catching(flow.signIn(QStringLiteral("github")));
        // A null callback means that the browser never answers. The flow must then end by itself,
        // as it does when the opener fails, or the wait below would not return. An empty but
        // non-null string would still be delivered.
        if (!opened.isEmpty() && !callback.isNull()) flow.deliver(QUrl(callback));
        return QCoro::waitFor(std::move(task));
    }

    // True only if both places still hold a key; the tests for a dropped key check each place
    // separately.
    bool keyKept() { return API::shared().key() && Keychain::read(); }

    AuthFlow flow;
    QList<QUrl> opened;
    bool openerWorks = true;
};

}  // namespace

TEST(AuthFlowPkce, PairIsBase64UrlOfFreshBytes) {
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const AuthFlow::Pkce p = AuthFlow::pkce();
        EXPECT_EQ(p.verifier.size(), 43);
        // A SHA-256 digest has 32 bytes, or 256 bits. At 6 bits a character that makes 42.67, so
        // 43 characters once the padding is left off.
        EXPECT_EQ(p.challenge.size(), 43);
        for (const QString& s : {p.verifier, p.challenge}) {
            EXPECT_FALSE(s.contains('+') || s.contains('/') || s.contains('='));
        }
        // The hash is taken over the verifier's text as sent, not over the bytes that the text
        // encodes.
        const QByteArray digest = QCryptographicHash::hash(p.verifier.toUtf8(), QCryptographicHash::Sha256);
        EXPECT_EQ(QByteArray::fromBase64(p.challenge.toLatin1(), QByteArray::Base64UrlEncoding), digest);
        seen.insert(p.verifier);
    }
    EXPECT_EQ(seen.size(), 50);
}

TEST(AuthFlowAddresses, OnlyHttpsOrLoopbackHttpIsOpened) {
    struct Case {
        const char* url;
        bool openable;
    };
    // The host has to match as a whole: 127.0.0.1.evil.example merely begins like loopback and is
    // refused. An https address with no host is refused too.
    const Case cases[] = {
        {"https://accounts.example/o/auth?x=1", true},
        {"http://127.0.0.1:8080/a", true},
        {"http://localhost/a", true},
        {"http://[::1]:9/a", true},
        {"http://example.com/a", false},
        {"http://127.0.0.1.evil.example/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"tavlen://x?g=1", false},
        {"", false},
        {"https:///nohost", false},
    };
    for (const Case& c : cases) EXPECT_EQ(AuthFlow::isOpenable(QUrl(c.url)), c.openable) << c.url;
}

TEST_F(AuthFlowTest, SignInOpensThePageAndRedeemsTheGrant) {
    // The callback holds g twice, and the first one counts. Its %2B must reach the service as a
    // plus sign, not as a space or escaped twice.
    EXPECT_FALSE(as<std::exception>(signIn("tavlen://auth?x=1&g=GR%2B1&g=second")));
    ASSERT_EQ(opened.size(), 1);
    const QUrl page = opened[0];
    EXPECT_EQ(page.path(), "/api/auth/desktop");
    const QUrlQuery q(page);
    const auto items = q.queryItems();
    // The checks below go by position, so the order ch, port, p is part of what is tested.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].first, "ch");
    EXPECT_EQ(items[1], (std::pair<QString, QString>("port", "app")));
    EXPECT_EQ(items[2], (std::pair<QString, QString>("p", "github")));

    const auto redeemed = svc.requestsTo("GET", "/api/auth/desktop/redeem");
    ASSERT_EQ(redeemed.size(), 1);
    const QUrlQuery rq(QUrl(QString::fromUtf8(redeemed[0].path)));
    // FullyDecoded is needed because the default form leaves an escaped plus as %2B.
    EXPECT_EQ(rq.queryItems(QUrl::FullyDecoded).at(0), (std::pair<QString, QString>("g", "GR+1")));
    const QString verifier = rq.queryItemValue("v");
    EXPECT_EQ(verifier.size(), 43);
    const QByteArray challenge = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The page was given only the hash, and the verifier first appears in the redemption. Hashing
    // that verifier must give the page's ch value, which ties both requests to the same sign-in.
    EXPECT_EQ(items[0].second.toLatin1(), challenge);
    // A request of its own: no key, none of the client's JSON headers.
    EXPECT_FALSE(redeemed[0].hasHeader("Authorization"));
    EXPECT_NE(redeemed[0].header("Accept"), "application/json");
    // Redeemed: the web session replaces the key.
    EXPECT_FALSE(API::shared().key());
    EXPECT_FALSE(Keychain::read());
    EXPECT_FALSE(flow.isPending());
}

TEST_F(AuthFlowTest, GrantOfTheCallback) {
    struct Case {
        const char* callback;
        std::optional<QString> grant;
    };
    // "g=" gives an empty grant, while a bare "g" without the equals sign gives none at all. The
    // name must match exactly, so "gg" does not count.
    const Case cases[] = {
        {"tavlen://a?x=1&g=abc", "abc"},
        {"tavlen://a?g=first&g=second", "first"},
        {"tavlen:/?g=", ""},
        {"tavlen://a?g", std::nullopt},
        {"tavlen://a", std::nullopt},
        {"tavlen://a?gg=1", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AuthFlow::grantOf(QUrl(c.callback)), c.grant) << c.callback;

    // An empty grant is still redeemed.
    EXPECT_FALSE(signIn("tavlen://a?g="));
    ASSERT_EQ(svc.requestsTo("GET", "/api/auth/desktop/redeem").size(), 1);
    EXPECT_TRUE(svc.last().path.startsWith("/api/auth/desktop/redeem?g=&v="));
}

TEST_F(AuthFlowTest, NoGrantKeepsTheKeySession) {
    // No grant: the service's "desktop" error, nothing redeemed, nothing dropped.
    auto e = as<APIError>(signIn("tavlen://a?g"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), QStringLiteral("desktop"));
    // No redemption was sent, so this status is set by the client and not taken from a reply.
    EXPECT_EQ(e->status(), 400);
    EXPECT_TRUE(svc.requestsTo("GET", "/api/auth/desktop/redeem").isEmpty());
    EXPECT_TRUE(keyKept());
}

// Once a grant is in hand the key and its keychain item are gone, whatever
// the redemption then gives: a failed one leaves the client signed out.
TEST_F(AuthFlowTest, EveryRedemptionOutcomeDropsTheStoredKey) {
    enum class Ends { done, expired, transfer };
    struct Case {
        const char* name;
        std::function<void(ServiceDouble&)> answer;
        Ends ends;
    };
    // A 500 ends as done, just like a 200. The error page itself answers 200, so the status cannot
    // tell an expired grant; the redirect to login=error does. The cut reply announces 100 bytes
    // and sends one, which makes it a transfer failure.
    const Case cases[] = {
        {"ok", [](ServiceDouble& s) { s.on("GET", "/api/auth/desktop/redeem", Answer::empty(200)); }, Ends::done},
        {"status 500", [](ServiceDouble& s) { s.on("GET", "/api/auth/desktop/redeem", Answer::empty(500)); },
         Ends::done},
        {"redirected to the error page",
         [](ServiceDouble& s) {
             s.on("GET", "/api/auth/desktop/redeem", Answer::redirect(302, "/?login=error"));
             s.on("GET", "/", Answer::text(200, "page"));
         },
         Ends::expired},
        {"connection lost",
         [](ServiceDouble& s) {
             Answer cut;
             cut.raw = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{");
             s.on("GET", "/api/auth/desktop/redeem", cut);
         },
         Ends::transfer},
    };
    for (const Case& c : cases) {
        // The round before dropped the key from both places, so it is put back each time;
        // otherwise the checks at the end of the round would prove nothing.
        API::shared().setKey(QStringLiteral("tv_live_keptkey123"));
        Keychain::save(QStringLiteral("tv_live_keptkey123"));
        ASSERT_TRUE(keyKept()) << c.name;
        c.answer(svc);
        const Failure f = signIn("tavlen://a?g=G1");
        switch (c.ends) {
            case Ends::done:
                EXPECT_FALSE(f) << c.name;
                break;
            case Ends::expired: {
                const auto e = as<APIError>(f);
                ASSERT_TRUE(e) << c.name;
                EXPECT_EQ(e->code(), QStringLiteral("desktop_expired"));
                EXPECT_EQ(e->status(), 400);
                break;
            }
            case Ends::transfer: {
                // A broken transfer comes as AuthFlowError, a type apart from the APIError used
                // for an expired grant.
                const auto e = as<AuthFlowError>(f);
                ASSERT_TRUE(e) << c.name;
                EXPECT_EQ(e->kind, AuthFlowError::Kind::transfer);
                break;
            }
        }
        EXPECT_FALSE(API::shared().key()) << c.name;
        EXPECT_FALSE(Keychain::read()) << c.name;
        // The redemption itself never carries the key it replaces.
        ASSERT_FALSE(svc.requestsTo("GET", "/api/auth/desktop/redeem").isEmpty()) << c.name;
        // Requests add up over the rounds, so last() picks the redemption of this one.
        EXPECT_FALSE(svc.requestsTo("GET", "/api/auth/desktop/redeem").last().hasHeader("Authorization")) << c.name;
    }
}

TEST_F(AuthFlowTest, CancelAndStrayAddresses) {
    EXPECT_FALSE(flow.deliver(QUrl("tavlen://a?g=1")));  // nothing pending
    auto task = catching(flow.signIn(QStringLiteral("google")));
    ASSERT_TRUE(flow.isPending());
    EXPECT_FALSE(flow.deliver(QUrl("https://evil.example/?g=1")));  // not our scheme
    EXPECT_TRUE(flow.isPending());
    // Cancelled while the flow still waits for its callback, so no grant was in hand: the key
    // stays and the service hears nothing.
    flow.cancel();
    const auto e = as<AuthFlowError>(QCoro::waitFor(std::move(task)));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, AuthFlowError::Kind::cancelled);
    EXPECT_TRUE(keyKept());
    EXPECT_TRUE(svc.requests().isEmpty());

    // A second sign-in replaces the first, which ends as cancelled.
    auto first = catching(flow.signIn(QStringLiteral("google")));
    auto second = catching(flow.signIn(QStringLiteral("github")));
    // Only the second sign-in is pending now, so the grant goes to it. The single redemption
    // counted below shows that the first did not use it too.
    EXPECT_TRUE(flow.deliver(QUrl("tavlen://a?g=2")));
    EXPECT_TRUE(as<AuthFlowError>(QCoro::waitFor(std::move(first))));
    EXPECT_FALSE(QCoro::waitFor(std::move(second)));
    EXPECT_EQ(svc.requestsTo("GET", "/api/auth/desktop/redeem").size(), 1);
}

TEST_F(AuthFlowTest, BrowserAndTransferFailures) {
    openerWorks = false;
    // The opener records the address and then reports failure. No callback is given, so the
    // sign-in has to end on that report alone and leave nothing pending.
    auto e = as<APIError>(signIn(QString()));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->isNetwork());
    EXPECT_FALSE(flow.isPending());

    openerWorks = true;
    // The failed attempt above left its address here. Without clearing it, the check after browse
    // could not show that the opener was not called.
    opened.clear();
    EXPECT_TRUE(failsWith<APIError>(flow.browse(QUrl("http://example.com/oauth"))));
    EXPECT_TRUE(opened.isEmpty());

    // The service cannot be reached for the redemption: not a service error.
    API::resetSharedForTests(QUrl("http://127.0.0.1:1"));
    // Resetting the shared client replaced the one that SetUp gave a key, so the key is set again
    // for the last check to mean something.
    API::shared().setKey(QStringLiteral("tv_live_keptkey123"));
    // Opening the page needs no connection from the client, so the sign-in gets as far as the
    // redemption and fails there.
    const auto t = as<AuthFlowError>(signIn("tavlen://a?g=1"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kind, AuthFlowError::Kind::transfer);
    EXPECT_FALSE(API::shared().key());
}
