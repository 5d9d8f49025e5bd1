// The settings page: its tabs, its two shared loads and what a failed load
// shows, against the service double through the real window.
#include <QSignalSpy>
#include "design/pill.h"
#include "settings/cache_card.h"
#include "model/key_settings.h"
#include "settings/keys_card.h"
#include "settings/security_check_card.h"
#include "settings/check_row.h"
#include "design/spinner.h"
#include "design/text_block.h"
#include "settings/load_failure.h"
#include "settings/logins_card.h"
#include "settings/profile_card.h"
#include "settings/sessions_card.h"
#include "state/key_settings_record.h"
#include "settings_fixture.h"

using namespace tavlen;

namespace {
QString describe(QWidget* w) {
    QString s = w->metaObject()->className();
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        s += QString(" < ") + p->metaObject()->className();
    return s;
}
}  // namespace

TEST(KeySettingsTest, ReadsTheReplyAndFallsBackPerMember) {
    const struct {
        const char* reply;
        QString mode;
        std::optional<double> limit;
        double spent;
    } cases[] = {
        {R"({"daily_limit":"2000000"})", "auto", 2000000, 0},
        {R"({"cache_mode":"off","daily_limit":null,"spent_24h":12.5})", "off", std::nullopt, 12.5},
        {R"({"cache_mode":"force","daily_limit":0})", "force", 0, 0},
    };
    for (const auto& c : cases) {
        const std::optional<KeySettings> s = KeySettings::fromJson(J::parse(c.reply));
        ASSERT_TRUE(s) << c.reply;
        EXPECT_EQ(s->cacheMode, c.mode) << c.reply;
        EXPECT_EQ(s->dailyLimit, c.limit) << c.reply;
        EXPECT_EQ(s->spent24h, c.spent) << c.reply;
    }
}

// A reply of another shape is no settings at all: the card shows a failure
// with a retry, never a mode or a limit made up from it.
TEST(KeySettingsTest, AReplyOfAnotherShapeIsNone) {
    for (const char* reply : {R"([1,2])", R"("auto")", R"({"cache_mode":1})", R"({"cache_mode":true})",
                              R"({"cache_mode":["auto"]})", R"({"cache_mode":{"id":"auto"}})",
                              R"({"daily_limit":true})", R"({"daily_limit":"a lot"})", R"({"daily_limit":{}})",
                              R"({"spent_24h":[3]})", R"({"spent_24h":false})"})
        EXPECT_FALSE(KeySettings::fromJson(J::parse(reply))) << reply;
}

class SettingsPageTest : public SettingsFixture {};

TEST_F(SettingsPageTest, TabsLoadBothAgainOnEverySwitch) {
    routeAll();
    SettingsPage* page = open();
    ASSERT_TRUE(page);
    ASSERT_TRUE(wait([&] { return page->state().sec().has_value(); }));
    ASSERT_EQ(page->tabPills().size(), 4);
    QStringList titles;
    for (Pill* p : page->tabPills()) titles << p->title();
    EXPECT_EQ(titles, QStringList({"Аккаунт и ключи", "Свои провайдеры", "Безопасность", "Данные и память"}));
    EXPECT_TRUE(page->tabPills()[0]->active());
    EXPECT_EQ(page->identity(), "-42");
    // The settings come first, then the report.
    QStringList order;
    for (const RecordedRequest& r : svc.requests())
        if (r.path == "/api/settings" || r.path == "/api/account/security") order << QString(r.path);
    EXPECT_EQ(order, QStringList({"/api/settings", "/api/account/security"}));
    ASSERT_TRUE(page->state().settings());
    EXPECT_EQ(page->state().settings()->spent24h, 10);

    svc.clearRequests();
    click(page->tabPills()[2]);
    EXPECT_EQ(store->subPage(), "security");
    EXPECT_TRUE(page->tabPills()[2]->active());
    ASSERT_TRUE(wait([&] { return svc.requestsTo("GET", "/api/account/security").size() == 1; }));
    EXPECT_EQ(svc.requestsTo("GET", "/api/settings").size(), 1);
    ASSERT_TRUE(find<SecurityCheckCard>());

    // The merge card opens the merge page, once the first tab's loads are
    // back: their cards are built again as they land, and a click aimed
    // before that could hit a card that was still moving.
    QSignalSpy settingsBack(&page->state(), &SettingsState::settingsChanged);
    QSignalSpy secBack(&page->state(), &SettingsState::secChanged);
    click(page->tabPills()[0]);
    ASSERT_TRUE(wait([&] { return settingsBack.count() >= 2 && secBack.count() >= 2; }));
    ASSERT_TRUE(wait([&] { return page->mergeButton() && page->mergeButton()->isVisible(); }));
    ASSERT_TRUE(page->mergeButton());
    click(page->mergeButton());
    EXPECT_EQ(store->page(), Page::merge);
}

TEST_F(SettingsPageTest, FamilyAccountHasNoOwnProvidersAndUnknownSubShowsTheFirstTab) {
    QJsonObject a = account();
    a.insert("family", "f1");
    routeAll(a);
    SettingsPage* page = open(1180, "providers");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->tabs(), QStringList({"", "security", "data"}));
    for (Pill* p : page->tabPills()) EXPECT_FALSE(p->active());
    EXPECT_EQ(page->cards()->findChildren<QWidget*>().size(), 0);
    store->go(Page::settings, "leftover");
    pump();
    EXPECT_TRUE(find<KeysCard>());
}

TEST_F(SettingsPageTest, WithoutAnIdNoSettingsAreAskedAndTheChecksSeeNoLimit) {
    QJsonObject a = account();
    a.remove("id");
    routeAll(a);
    SettingsPage* page = open(1180, "security");
    ASSERT_TRUE(wait([&] { return page->state().sec().has_value(); }));
    EXPECT_TRUE(svc.requestsTo("GET", "/api/settings").isEmpty());
    EXPECT_FALSE(page->state().settings());
    auto* check = find<SecurityCheckCard>();
    ASSERT_TRUE(check);
    ASSERT_EQ(check->rows().size(), 4);
    EXPECT_FALSE(check->rows()[1]->ok());
    EXPECT_EQ(check->rows()[1]->title(), "Нет дневного лимита расходов");
    // Two sessions that are not this one: the report's second and third.
    EXPECT_EQ(check->rows()[2]->title(), "Вход выполнен ещё на устройствах: 2");
    store->go(Page::settings, QString());
    pump();
    EXPECT_FALSE(find<CacheCard>());
}

TEST_F(SettingsPageTest, AnAccountSignedInWithAKeyGetsNoEndlessSpinners) {
    // No sign-in profile, so no security report: once the settings are in,
    // every card of the tab says what it has, and nothing turns for good.
    routeAll(account(false));
    SettingsPage* page = open(1180, "security");
    ASSERT_TRUE(wait([&] { return page->state().settings().has_value(); }));
    pump();
    EXPECT_TRUE(page->state().secAbsent());
    EXPECT_TRUE(svc.requestsTo("GET", "/api/account/security").isEmpty());
    for (QWidget* w : root->findChildren<QWidget*>())
        if (dynamic_cast<Spinner*>(w)) EXPECT_FALSE(w->isVisible()) << describe(w).toStdString();
    auto* check = find<SecurityCheckCard>();
    ASSERT_TRUE(check);
    ASSERT_EQ(check->rows().size(), 2);  // the limit and the keys; nothing about sessions
    EXPECT_EQ(check->rows()[0]->title(), "Нет дневного лимита расходов");
    auto* sessions = find<SessionsCard>();
    ASSERT_TRUE(sessions);
    EXPECT_TRUE(sessions->noneLine()->isVisible());
    EXPECT_FALSE(sessions->signOutButton()->isVisible());
    auto* logins = find<LoginsCard>();
    ASSERT_TRUE(logins);
    EXPECT_TRUE(logins->emptyNote()->isVisible());
}

TEST_F(SettingsPageTest, AFailedReportShowsItsRetryOnTheProfileToo) {
    routeAll();
    svc.on("GET", "/api/account/security", Answer::json(500, QByteArray(R"({"error":"boom"})")));
    SettingsPage* page = open();
    ASSERT_TRUE(wait([&] { return page->state().secFailed(); }));
    pump();
    auto* profile = find<ProfileCard>();
    ASSERT_TRUE(profile);
    ASSERT_TRUE(profile->failure()->isVisible());
    EXPECT_EQ(profile->createdValue()->text(), "—");
    EXPECT_EQ(profile->lastValue()->text(), "—");
    svc.on("GET", "/api/account/security", Answer::json(200, security()));
    click(profile->failure()->retryButton());
    ASSERT_TRUE(wait([&] { return page->state().sec().has_value(); }));
    pump();
    EXPECT_FALSE(profile->failure()->isVisible());
    EXPECT_NE(profile->lastValue()->text(), "—");
    EXPECT_NE(profile->lastValue()->text(), "…");
}

TEST_F(SettingsPageTest, AFailedSettingsLoadShowsAFailureAndItsRetry) {
    routeAll();
    svc.on("GET", "/api/settings", Answer::json(500, QByteArray(R"({"error":"boom"})")));
    SettingsPage* page = open();
    ASSERT_TRUE(wait([&] { return page->state().settingsFailed(); }));
    // No made-up "auto": the caching card says it could not load.
    EXPECT_FALSE(page->state().settings());
    auto* cache = find<CacheCard>();
    ASSERT_TRUE(cache);
    LoadFailure* failure = nullptr;
    for (QWidget* w : cache->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<LoadFailure*>(w)) failure = f;
    ASSERT_TRUE(failure && failure->isVisible());
    for (Pill* p : cache->pills()) EXPECT_FALSE(p->isVisible());
    svc.on("GET", "/api/settings", Answer::json(200, QByteArray(R"({"cache_mode":"force"})")));
    click(failure->retryButton());
    ASSERT_TRUE(wait([&] { return page->state().settings().has_value(); }));
    EXPECT_FALSE(failure->isVisible());
    EXPECT_TRUE(cache->pills()[1]->active());
}

// A settings reply of another shape is a failure as a reply that does not
// parse is: the caching card shows no pill and offers its retry, never a
// mode or a limit made up from what came.
TEST_F(SettingsPageTest, ASettingsReplyOfAnotherShapeShowsAFailureAndItsRetry) {
    const char* replies[] = {R"({"cache_mode":3,"spent_24h":10})", R"({"cache_mode":true})",
                             R"({"cache_mode":{"id":"force"}})", R"({"cache_mode":"force","daily_limit":true})",
                             R"({"cache_mode":"force","spent_24h":"ten"})", R"({"cache_mode":"force)"};
    routeAll();
    svc.on("GET", "/api/settings", Answer::json(200, QByteArray(replies[0])));
    SettingsPage* page = open();
    const auto read = [&] { return !svc.requestsTo("GET", "/api/settings").isEmpty() && !store->keySettings().loading(); };
    ASSERT_TRUE(wait(read));
    auto* cache = find<CacheCard>();
    ASSERT_TRUE(cache);
    LoadFailure* failure = nullptr;
    for (QWidget* w : cache->findChildren<QWidget*>())
        if (auto* f = dynamic_cast<LoadFailure*>(w)) failure = f;
    ASSERT_TRUE(failure);
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        if (reply != replies[0]) {
            svc.on("GET", "/api/settings", Answer::json(200, QByteArray(reply)));
            svc.clearRequests();
            click(failure->retryButton());
            ASSERT_TRUE(wait(read));
        }
        pump();
        EXPECT_TRUE(page->state().settingsFailed());
        EXPECT_FALSE(page->state().settings());
        EXPECT_TRUE(failure->isVisible());
        for (Pill* p : cache->pills()) EXPECT_FALSE(p->isVisible());
    }
    svc.on("GET", "/api/settings", Answer::json(200, QByteArray(R"({"cache_mode":"force"})")));
    click(failure->retryButton());
    ASSERT_TRUE(wait([&] { return page->state().settings().has_value(); }));
    pump();
    EXPECT_FALSE(failure->isVisible());
    EXPECT_TRUE(cache->pills()[1]->active());
}

TEST_F(SettingsPageTest, AStaleSettingsReplyNeverOverwritesANewerOne) {
    routeAll();
    Answer slow = Answer::json(200, QByteArray(R"({"cache_mode":"off"})"));
    slow.headDelayMs = 400;
    svc.queue("GET", "/api/settings", {slow, Answer::json(200, QByteArray(R"({"cache_mode":"force"})"))});
    SettingsPage* page = open();
    // A tab switch starts a newer load while the first is still out.
    click(page->tabPills()[2]);
    ASSERT_TRUE(wait([&] { return svc.requestsTo("GET", "/api/settings").size() == 2; }));
    ASSERT_TRUE(wait([&] { return page->state().settings().has_value(); }));
    // Let the slow first reply arrive too.
    wait([] { return false; }, 600);
    EXPECT_EQ(page->state().settings()->cacheMode, "force");
}
