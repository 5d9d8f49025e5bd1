// The key in use card and the profile card: what they show of the account,
// the payments and the security report.
#include "design/text_block.h"
#include "settings/key_in_use_card.h"
#include "settings/profile_card.h"
#include "settings/profile_picture.h"
#include "settings/rows.h"
#include "settings/runs_text.h"
#include "settings_fixture.h"

using namespace tavlen;

class KeyInUseTest : public SettingsFixture {};

TEST(KeyInUseText, BalanceAndSummary) {
    EXPECT_EQ(KeyInUseCard::balanceText(2.5), "3");
    EXPECT_EQ(KeyInUseCard::balanceText(1234.4), QString::fromUtf8("1\u00a0234"));
    EXPECT_EQ(KeyInUseCard::balanceText(std::nullopt), "0");
    const J pay = J::parse(R"({"received":5000000,"spent":1200,"requests":2.7,"balance":4998800})");
    // Each label is tied to its figure by a no-break space.
    EXPECT_EQ(KeyInUseCard::summaryText(pay),
              QString::fromUtf8("Получено\u00a05.0M · потрачено\u00a01.2K (2\u00a0запроса) · осталось\u00a05.0M"));
    EXPECT_EQ(KeyInUseCard::summaryText(J::parse("[1]")),
              QString::fromUtf8("Получено\u00a00 · потрачено\u00a00 (0\u00a0запросов) · осталось\u00a00"));
}

TEST_F(KeyInUseTest, TheRequestCountTakesItsRussianForm) {
    const struct {
        int requests;
        const char* words;
    } cases[] = {{1284, "(1284\u00a0запроса)"}, {1, "(1\u00a0запрос)"}, {11, "(11\u00a0запросов)"}, {25, "(25\u00a0запросов)"}};
    for (const auto& c : cases) {
        root.reset();
        routeAll();
        svc.on("GET", "/api/payments",
               Answer::json(200, QJsonObject{{"received", 5000000}, {"spent", 3715500}, {"requests", c.requests},
                                             {"balance", 1284500}, {"items", QJsonArray()}}));
        open();
        auto* card = find<KeyInUseCard>();
        ASSERT_TRUE(card);
        ASSERT_TRUE(wait([&] { return card->pay().has_value(); }));
        pump();
        auto* summary = card->summary()->findChild<RunsText*>("summary");
        ASSERT_TRUE(summary);
        EXPECT_TRUE(summary->isVisible());
        EXPECT_TRUE(summary->text().contains(QString::fromUtf8(c.words))) << summary->text().toStdString();
    }
}

TEST_F(KeyInUseTest, AFailedLoadSaysSoUntilALaterOneSucceeds) {
    routeAll();
    svc.on("GET", "/api/payments", Answer::json(500, QByteArray(R"({"error":"x"})")));
    open();
    auto* card = find<KeyInUseCard>();
    ASSERT_TRUE(card);
    ASSERT_TRUE(wait([&] { return card->failed(); }));
    pump();
    EXPECT_TRUE(card->failureLine()->isVisible());
    EXPECT_FALSE(card->summary()->isVisible());
    EXPECT_EQ(card->prefix()->text(), "tv_live_ab12…9f0e");
    EXPECT_EQ(card->balance()->text(), QString::fromUtf8("1\u00a0234"));

    // A new key in use loads the payments again; the success clears the failure.
    svc.on("GET", "/api/payments", Answer::json(200, QByteArray(R"({"received":10,"spent":0,"requests":0,"balance":10,"items":[
        {"kind":"merge","tokens":5,"at":"2026-01-02T10:00:00Z"},
        {"kind":"Merge","id":"tp_9","tokens":5},{"tokens":1}]})")));
    QJsonObject next = account();
    next["key_prefix"] = "tv_live_new…0001";
    next.remove("key_created");
    store->setAccount(Account::decode(QJsonValue(next)));
    ASSERT_TRUE(wait([&] { return card->pay().has_value(); }));
    pump();
    EXPECT_FALSE(card->failureLine()->isVisible());
    EXPECT_TRUE(card->summary()->isVisible());
    // Without its date the key reads "выпущен" and a dash.
    EXPECT_TRUE(card->issued()->isVisible());
    EXPECT_EQ(card->issued()->text(), "выпущен —");
    // Three rows and two hairlines between them.
    EXPECT_EQ(card->rows()->count(), 5);
}

TEST_F(KeyInUseTest, ProfileReadsTheReportFirstThenTheAccount) {
    routeAll();
    QJsonObject sec = security();
    sec["profile"] = QJsonObject{{"provider", "GitHub"}, {"login", "anna"}, {"picture", "http://x.example/a.png"}};
    svc.on("GET", "/api/account/security", Answer::json(200, sec));
    SettingsPage* page = open();
    auto* card = find<ProfileCard>();
    ASSERT_TRUE(card);
    ASSERT_TRUE(wait([&] { return page->state().sec().has_value(); }));
    const ProfileCard::Shown s = card->shown();
    // The report's provider in another case counts as Google; the name comes
    // from the account while the report has none.
    EXPECT_FALSE(s.github);
    EXPECT_EQ(s.first, "Anna");
    EXPECT_EQ(s.second, "@anna");
    // Only https pictures are fetched: the mark stands in for this one.
    EXPECT_FALSE(card->picture()->framed());
    // A date the report leaves out leaves its fact out, label and all.
    EXPECT_EQ(s.created, "");
    EXPECT_EQ(s.last, "");
    EXPECT_FALSE(card->createdValue()->parentWidget()->isVisibleTo(card));
    EXPECT_FALSE(card->lastValue()->parentWidget()->isVisibleTo(card));
    EXPECT_TRUE(card->note()->text().contains("Google"));

    root.reset();
    routeAll(account(false));
    open();
    EXPECT_FALSE(find<ProfileCard>());
}

// A payment row's date follows its amount after a dot; a payment the reply
// gives no date for ends with its amount, not with a dot that leads nowhere.
TEST_F(KeyInUseTest, APaymentWithoutADateEndsWithItsAmount) {
    routeAll();
    svc.on("GET", "/api/payments", Answer::json(200, QByteArray(R"({"received":10,"spent":0,"requests":0,"balance":10,"items":[
        {"id":"tp_1","tokens":5,"at":"2026-01-02T10:00:00Z"},
        {"id":"tp_2","tokens":6},
        {"id":"tp_3","tokens":7,"at":""}]})")));
    open();
    auto* card = find<KeyInUseCard>();
    ASSERT_TRUE(card);
    ASSERT_TRUE(wait([&] { return card->pay().has_value(); }));
    pump();
    QStringList amounts;
    // By dynamic_cast: the runs text declares no meta-object of its own.
    for (QWidget* w : card->rows()->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<RunsText*>(w)) amounts << t->text();
    ASSERT_EQ(amounts.size(), 3);
    EXPECT_TRUE(amounts[0].startsWith(QString::fromUtf8("+5 · 2 янв."))) << amounts[0].toStdString();
    EXPECT_EQ(amounts[1].toStdString(), "+6");
    EXPECT_EQ(amounts[2].toStdString(), "+7");
}
