#include "store_fixture.h"

#include "engine/cancel_flag.h"
#include "engine/chat_session.h"
#include "service/api_error.h"

using namespace tavlen;

namespace {
using StoreStartup = StoreFixture;
}

TEST_F(StoreStartup, BindsTheScopeRestoresItsChoicesAndLoadsTheLists) {
    Paths::prefs().setValue("model.42", "gpt-5.5");
    Paths::prefs().setValue("mode.42", "deep");
    Paths::prefs().setValue("chatsOpen.42", false);
    serveAccount("42");
    serveModels(R"([{"id":"claude-sonnet-5-5"},{"id":"gpt-5.5"}])");
    serveChats(R"([{"id":"c1","title":"One","updatedAt":5}])");
    QCoro::waitFor(store->start());
    EXPECT_EQ(store->phase(), Store::Phase::signedIn);
    EXPECT_EQ(store->account()->scope, QString("42"));
    EXPECT_EQ(store->model(), "gpt-5.5");
    EXPECT_EQ(store->mode(), ChatMode::deep);
    EXPECT_FALSE(store->chatsOpen());
    EXPECT_EQ(store->models().size(), 2);
    ASSERT_EQ(store->chats().size(), 1);
    EXPECT_TRUE(store->library().dir()->endsWith("/library/42"));
    // Account, then models, then chats; the repository session asks for the
    // GitHub status once bound to the scope.
    QList<QByteArray> paths;
    for (const RecordedRequest& r : svc.requests()) paths << r.pathOnly();
    EXPECT_EQ(paths.count("/api/github/status"), 1);
    paths.removeAll("/api/github/status");
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(paths[1], "/api/models");
    EXPECT_EQ(paths[2], "/api/chats");
}

TEST_F(StoreStartup, UnusableStoredValuesFallBack) {
    Paths::prefs().setValue("mode.7", "fast");
    Paths::prefs().setValue("chatsOpen.7", "false");
    store->setModel("kept");  // no account yet: not written
    serveAccount("7");
    QCoro::waitFor(store->start());
    EXPECT_EQ(store->model(), "kept");
    EXPECT_EQ(store->mode(), ChatMode::balanced);
    EXPECT_TRUE(store->chatsOpen());
}

TEST_F(StoreStartup, AnAccountWithoutScopeReadsNothingAndKeepsTheLibraryOff) {
    Paths::prefs().setValue("mode.", "deep");
    serveAccount(nullptr);
    QCoro::waitFor(store->start());
    EXPECT_EQ(store->phase(), Store::Phase::signedIn);
    EXPECT_EQ(store->mode(), ChatMode::balanced);
    EXPECT_FALSE(store->library().dir());
}

TEST_F(StoreStartup, AChangeOfScopeClearsTheAccountsStateFirst) {
    serveAccount("1");
    serveChats(R"([{"id":"c1","title":"One"}])");
    QCoro::waitFor(store->start());
    store->setDraft("half-typed");
    store->setPage(Page::settings);
    store->setShowHelp(true);
    auto running = std::make_shared<CancelFlag>();
    store->session().track(running);

    // The same scope again keeps everything.
    QCoro::waitFor(store->start());
    EXPECT_EQ(store->draft(), "half-typed");
    EXPECT_FALSE(running->isCancelled());

    serveAccount("2");
    serveChats("[]");
    QCoro::waitFor(store->start());
    EXPECT_TRUE(running->isCancelled());
    EXPECT_EQ(store->draft(), "");
    EXPECT_EQ(store->page(), Page::code);
    EXPECT_FALSE(store->showHelp());
    EXPECT_TRUE(store->chats().isEmpty());
    EXPECT_EQ(store->account()->scope, QString("2"));
}

TEST_F(StoreStartup, FailuresChooseThePhaseByWhatIsHeld) {
    svc.on("GET", "/api/account", Answer::json(401, R"({"error":"unauthorized"})"));
    QCoro::waitFor(store->start());
    EXPECT_EQ(store->phase(), Store::Phase::signedOut);
    EXPECT_FALSE(store->error());

    svc.on("GET", "/api/account", Answer::json(503, R"({"error":"busy"})"));
    QCoro::waitFor(store->start());
    EXPECT_EQ(store->phase(), Store::Phase::signedOut);  // nothing held
    ASSERT_TRUE(store->error());
    EXPECT_EQ(*store->error(), APIError::server(QString("busy"), 503).errorDescription());

    serveAccount("3");
    QCoro::waitFor(store->start());
    store->setError(std::nullopt);
    svc.on("GET", "/api/account", Answer::json(500, "{}"));
    const int before = svc.requests().size();
    QCoro::waitFor(store->start());
    EXPECT_EQ(store->phase(), Store::Phase::signedIn);  // the shell stays
    EXPECT_TRUE(store->error());
    EXPECT_EQ(svc.requests().size(), before + 1);  // no model or chat load after a failure
}

TEST_F(StoreStartup, RefreshReplacesTheAccountQuietly) {
    serveAccount("1", 10);
    QCoro::waitFor(store->start());
    serveAccount("9", 20);  // no scope comparison on a refresh
    QCoro::waitFor(store->refreshBalance());
    EXPECT_EQ(store->account()->balance, 20);
    EXPECT_EQ(store->account()->scope, QString("9"));
    svc.on("GET", "/api/account", Answer::json(500, "{}"));
    QCoro::waitFor(store->refreshBalance());
    EXPECT_EQ(store->account()->balance, 20);
    EXPECT_FALSE(store->error());
}

// A write that changes the balance (an answer, a picture, a model's check)
// reads it again once it ended; a read asked before that one and answered
// after it holds the balance from before the write.
TEST_F(StoreStartup, AnOlderReadOfTheBalanceDoesNotPutItBack) {
    serveAccount("1", 10);
    QCoro::waitFor(store->start());
    svc.holdAnswers([](const RecordedRequest& r) { return r.pathOnly() == "/api/account"; });
    bool olderDone = false, newerDone = false;
    [](Store* s, bool& done) -> QCoro::Task<void> {
        co_await s->refreshBalance();
        done = true;
    }(store.get(), olderDone);
    ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 1; }));
    serveAccount("1", 30);
    [](Store* s, bool& done) -> QCoro::Task<void> {
        co_await s->refreshBalance();
        done = true;
    }(store.get(), newerDone);
    ASSERT_TRUE(waitUntil([&] { return svc.answersKept() == 2; }));
    svc.releaseAnswer(1);
    ASSERT_TRUE(waitUntil([&] { return newerDone; }));
    EXPECT_EQ(store->account()->balance, 30);
    svc.releaseAnswer(0);
    ASSERT_TRUE(waitUntil([&] { return olderDone; }));
    EXPECT_EQ(store->account()->balance, 30);
    svc.holdAnswers({});
    // In the order asked, each read is filed as it comes.
    QCoro::waitFor(store->refreshBalance());
    EXPECT_EQ(store->account()->balance, 30);
}

TEST_F(StoreStartup, ActivationRefreshesOnlyWhileSignedIn) {
    QCoro::waitFor(store->refreshOnActivation());
    EXPECT_TRUE(svc.requests().isEmpty());
    serveAccount("1", 10);
    QCoro::waitFor(store->start());
    svc.clearRequests();
    QCoro::waitFor(store->refreshOnActivation());
    ASSERT_EQ(svc.requests().size(), 2);
    EXPECT_EQ(svc.requests()[0].pathOnly(), "/api/account");
    EXPECT_EQ(svc.requests()[1].pathOnly(), "/api/chats");
}

TEST_F(StoreStartup, KeySignInStartsAndAWrongKeyShowsItsText) {
    // A key of the wrong form is refused before any request.
    store->signInKey("nonsense");
    ASSERT_TRUE(waitUntil([&] { return !store->signingIn(); }));
    ASSERT_TRUE(store->error());
    EXPECT_EQ(*store->error(), APIError::server(QString("invalid_key"), 400).errorDescription());
    EXPECT_TRUE(svc.requests().isEmpty());

    serveAccount("5");
    store->signInKey("tv_0123456789abcdef");
    EXPECT_TRUE(store->signingIn());
    EXPECT_FALSE(store->error());
    store->signInKey("tv_second_tap_ignored");  // guarded while the first one runs
    ASSERT_TRUE(waitUntil([&] { return !store->signingIn(); }));
    EXPECT_EQ(store->phase(), Store::Phase::signedIn);
    EXPECT_EQ(store->account()->scope, QString("5"));
    for (const RecordedRequest& r : svc.requests())
        EXPECT_NE(r.header("Authorization"), "Bearer tv_second_tap_ignored");
    // signingIn ends only after the lists were loaded.
    EXPECT_FALSE(svc.requestsTo("GET", "/api/chats").isEmpty());
}

TEST_F(StoreStartup, SignOutForgetsTheAccount) {
    serveAccount("5");
    serveChats(R"([{"id":"c1","title":"One"}])");
    QCoro::waitFor(store->start());
    store->setError(QString("kept"));
    svc.on("DELETE", "/api/auth/token", Answer::empty(204));
    store->signOut();
    ASSERT_TRUE(waitUntil([&] { return store->phase() == Store::Phase::signedOut; }));
    EXPECT_FALSE(store->account());
    EXPECT_TRUE(store->chats().isEmpty());
    EXPECT_FALSE(store->library().dir());
    EXPECT_EQ(store->error(), QString("kept"));
}
