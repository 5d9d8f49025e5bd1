// How the provider form starts and the small actions of the settings cards:
// the hand-entry switch and signing out the other devices.
#include "design/menus.h"
#include "design/pill.h"
#include "settings/providers_section.h"
#include "settings/runs_text.h"
#include "settings/sessions_card.h"
#include "settings/settings_state.h"
#include "state/security_record.h"
#include "card_fixture.h"

using namespace tavlen;

// Checks two settings widgets, each built in its own window against the service double. The
// provider form is inspected while its list read is held open, so its starting values are seen
// before a reply can alter them, then once more after the reply and after clicks on the preset and
// the hand-entry button. The sessions card goes through the confirm dialog twice, first refused
// and then accepted, and ends with a fresh read of the security report. SetUp signs in first,
// because both widgets work on the same store.
class CardDefaults : public CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        signIn();
    }
    Menus menus;
};

TEST_F(CardDefaults, AFreshProviderFormStartsAsTheOpenAIPreset) {
    Answer held;  // answered once the form has been looked at
    held.stallBeforeHead = true;
    svc.on("GET", "/api/providers", held);
    Window w(*store, 1180, 1400);
    auto* section = w.hold(new ProvidersSection(*store, menus));
    // Before any reply the limit already holds.
    EXPECT_FALSE(section->list().has_value());
    // 10 stands in until the list is read; the reply below carries 3, and the form then takes
    // that.
    EXPECT_EQ(section->max(), 10);
    EXPECT_EQ(section->preset(), "openai");
    EXPECT_EQ(section->name(), "OpenAI");
    EXPECT_EQ(section->kind(), "openai");
    EXPECT_EQ(section->base(), "https://api.openai.com/v1");
    EXPECT_EQ(section->base(), ProvidersSection::presets().first().base);
    EXPECT_TRUE(section->key().isEmpty());
    EXPECT_TRUE(section->models().isEmpty());
    EXPECT_FALSE(section->manual());
    ASSERT_TRUE(wait([&] {
        // Answered on every poll, since the held request may reach the double only after the first
        // pass.
        svc.answerHeld(Answer::json(200, QByteArray(R"({"items":[],"max":3})")));
        return section->list().has_value();
    }));
    EXPECT_EQ(section->max(), 3);

    // Choosing the preset it shows changes nothing.
    ASSERT_FALSE(section->presetPills().isEmpty());
    click(section->presetPills().first());
    EXPECT_EQ(section->preset(), "openai");
    EXPECT_EQ(section->name(), "OpenAI");
    EXPECT_EQ(section->base(), "https://api.openai.com/v1");

    click(section->manualButton());
    EXPECT_TRUE(section->manual());
    // click() fails on a hidden widget, so the second press is made only if the button is still
    // shown. Either way hand entry stays on: the button does not toggle.
    if (section->manualButton()->isVisible()) click(section->manualButton());
    EXPECT_TRUE(section->manual());
}

TEST_F(CardDefaults, SigningOutTheOtherDevicesAsksThenReloads) {
    SettingsState state;
    state.setSec(J::parse(R"({"sessions":[{"id":"s1","current":true},{"id":"s2","current":false}],"logins":[]})"));
    svc.on("POST", "/api/account/sessions/end-others", Answer::json(200, QByteArray(R"({"ok":true})")));
    svc.on("GET", "/api/account/security",
           Answer::json(200, QByteArray(R"({"sessions":[{"id":"s1","current":true}],"logins":[]})")));
    Window w(*store, 1180);
    auto* card = w.hold(new SessionsCard(*store, state));
    click(card->signOutButton());
    ASSERT_TRUE(w.ask->shown().has_value());
    EXPECT_EQ(w.ask->shown()->title, "Выйти на всех других устройствах? В этом браузере вход сохранится.");
    answer(w, false);
    pump();
    // The sessions were put into the state by hand, so a refused dialog leaves the double with no
    // requests at all.
    EXPECT_TRUE(svc.requests().isEmpty());
    EXPECT_FALSE(store->toast().has_value());

    click(card->signOutButton());
    answer(w, true);
    // The store's record reads the report again once the write is in.
    ASSERT_TRUE(wait([&] { return store->security().report().has_value() && !card->busy(); }));
    EXPECT_EQ(svc.requestsTo("GET", "/api/account/security").size(), 1);
    const auto sent = svc.requestsTo("POST", "/api/account/sessions/end-others");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(toastText(), "Выход на других устройствах выполнен");
    EXPECT_TRUE(toastOk());
}
