// The prompt caching card: a tap shows the mode at once, saves go out one
// at a time with the latest tap deciding, and a failed save puts back the
// mode the service holds.
#include "design/pill.h"
#include "settings/cache_card.h"
#include "settings/cache_mode_box.h"
#include "settings_fixture.h"

using namespace tavlen;

class CacheCardTest : public SettingsFixture {
protected:
    CacheCard* card(SettingsPage* page) {
        EXPECT_TRUE(wait([&] { return page->state().settings().has_value(); }));
        pump();
        return find<CacheCard>();
    }
    static QStringList sent(const ServiceDouble& svc) {
        QStringList out;
        for (const RecordedRequest& r : svc.requestsTo("POST", "/api/settings"))
            out << r.json()["cache_mode"].toString();
        return out;
    }
};

TEST_F(CacheCardTest, BoxesFollowTheModeAndAFailedSaveGoesBack) {
    routeAll();
    svc.on("POST", "/api/settings", Answer::json(503, QByteArray(R"({"error":"down"})")));
    SettingsPage* page = open();
    CacheCard* c = card(page);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->pills()[0]->active());
    EXPECT_TRUE(c->boxes()[0]->active());
    EXPECT_EQ(c->boxes()[0]->head(), "Авто (рекомендуется).");
    EXPECT_EQ(c->boxes()[1]->head(), "Всегда.");

    click(c->pills()[2]);
    // On screen at once, before any answer.
    EXPECT_TRUE(c->pills()[2]->active());
    EXPECT_EQ(page->state().settings()->cacheMode, "off");
    ASSERT_TRUE(wait([&] { return !c->saving(); }));
    EXPECT_EQ(sent(svc), QStringList({"off"}));
    EXPECT_EQ(page->state().settings()->cacheMode, "auto");
    EXPECT_TRUE(c->pills()[0]->active());
    EXPECT_EQ(toastText(), "Не удалось сохранить");
    EXPECT_FALSE(toastOk());

    // The active pill saves again.
    svc.on("POST", "/api/settings", Answer::json(200, QByteArray("{}")));
    click(c->pills()[0]);
    ASSERT_TRUE(wait([&] { return !c->saving(); }));
    EXPECT_EQ(sent(svc), QStringList({"off", "auto"}));
    EXPECT_EQ(toastText(), "Сохранено");
}

TEST_F(CacheCardTest, TapsDuringASaveWaitAndOnlyTheLastIsSent) {
    routeAll();
    // Every save waits until the test answers it: the taps all come while the first runs.
    Answer held;
    held.stallBeforeHead = true;
    svc.on("POST", "/api/settings", held);
    SettingsPage* page = open();
    CacheCard* c = card(page);
    ASSERT_TRUE(c);
    click(c->pills()[1]);
    click(c->pills()[2]);
    click(c->pills()[0]);
    click(c->pills()[2]);
    EXPECT_TRUE(c->pills()[2]->active());
    ASSERT_TRUE(wait([&] {
        svc.answerHeld(Answer::json(200, QByteArray("{}")));
        return !c->saving();
    }));
    // The first tap went out at once; of the three made while it ran, the last.
    EXPECT_EQ(sent(svc), QStringList({"force", "off"}));
    EXPECT_EQ(page->state().settings()->cacheMode, "off");
    EXPECT_EQ(toastText(), "Сохранено");
}

TEST_F(CacheCardTest, AModeOutsideTheTableLeavesEveryPillOff) {
    routeAll();
    svc.on("GET", "/api/settings", Answer::json(200, QByteArray(R"({"cache_mode":"smart"})")));
    SettingsPage* page = open();
    CacheCard* c = card(page);
    ASSERT_TRUE(c);
    for (Pill* p : c->pills()) EXPECT_FALSE(p->active());
    for (CacheModeBox* b : c->boxes()) EXPECT_FALSE(b->active());
}

// The page goes while a save is out and a newer tap waits: the newer tap is
// still sent and told, and the page opened again meanwhile, whose read
// brings the mode from before the taps, shows the newest tap all along.
TEST_F(CacheCardTest, TapsOnAPageLeftAreStillSent) {
    routeAll();
    Answer held;
    held.stallBeforeHead = true;
    svc.on("POST", "/api/settings", held);
    QPointer<CacheCard> c = card(open());
    ASSERT_TRUE(c);
    click(c->pills()[1]);
    ASSERT_TRUE(wait([&] { return sent(svc).size() == 1; }));
    click(c->pills()[2]);
    store->go(Page::code);
    ASSERT_TRUE(wait([&] { return c.isNull(); }));

    store->go(Page::settings);
    pump();
    CacheCard* again = card(root->findChild<SettingsPage*>());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->pills()[2]->active());
    EXPECT_TRUE(again->saving());
    ASSERT_TRUE(wait([&] {
        svc.answerHeld(Answer::json(200, QByteArray("{}")));
        return !store->cacheModes().sending();
    }));
    EXPECT_EQ(sent(svc), QStringList({"force", "off"}));
    EXPECT_EQ(toastText(), "Сохранено");
    EXPECT_TRUE(again->pills()[2]->active());
}
