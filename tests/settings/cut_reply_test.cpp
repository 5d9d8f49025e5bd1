// Saves on the settings page whose 200 reply was cut short, in the real
// window: the card says the save failed and shows what it showed before,
// never a value read out of the reply that did not parse.
#include <QTest>

#include "design/t_field.h"
#include "design/t_switch.h"
#include "design/t_text_area.h"
#include "settings/limit_card.h"
#include "settings/limit_usage.h"
#include "settings/memory_card.h"
#include "settings/check_row.h"
#include "settings/security_check_card.h"
#include "settings_fixture.h"

using namespace tavlen;

namespace {

const QByteArray kCut = R"({"items": [)";

class CutReply : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        routeAll();
        svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    }
    // Replaces what the field holds by typing, as a user would.
    void typeInto(TField* f, const QString& text) {
        click(f->editor());
        f->editor()->selectAll();
        key(f->editor(), Qt::Key_Delete);
        typeText(f->editor(), text);
    }
};

}  // namespace

TEST_F(CutReply, TheLimitStaysAndTheCardSaysTheSaveFailed) {
    svc.on("GET", "/api/settings",
           Answer::json(200, QByteArray(R"({"cache_mode":"auto","spent_24h":10,"daily_limit":1000000})")));
    svc.on("POST", "/api/settings", Answer::json(200, kCut));
    SettingsPage* page = open(1180, "security");
    ASSERT_TRUE(page);
    ASSERT_TRUE(wait([&] { return page->state().settings().has_value(); }));
    pump();
    auto* card = find<LimitCard>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->field()->text(), "1000000");
    typeInto(card->field(), "2000000");
    click(card->saveButton());
    ASSERT_TRUE(wait([&] { return svc.requestsTo("POST", "/api/settings").size() == 1 && !card->busy(); }));
    pump();
    EXPECT_EQ(toastText(), "Не удалось сохранить");
    EXPECT_FALSE(toastOk());
    // The limit the service last told is still the one on screen.
    EXPECT_EQ(page->state().settings()->dailyLimit, 1000000);
    EXPECT_TRUE(card->removeButton()->isVisible());
    EXPECT_EQ(card->field()->text(), "2000000");  // the typed amount, to send again
    auto* check = find<SecurityCheckCard>();
    ASSERT_TRUE(check);
    for (const auto* row : check->rows()) EXPECT_NE(row->title(), "Нет дневного лимита расходов");

    // Removing the limit fails the same way: it is not told as removed.
    click(card->removeButton());
    ASSERT_TRUE(wait([&] { return svc.requestsTo("POST", "/api/settings").size() == 2 && !card->busy(); }));
    pump();
    EXPECT_EQ(toastText(), "Не удалось сохранить");
    EXPECT_EQ(page->state().settings()->dailyLimit, 1000000);
    EXPECT_TRUE(card->removeButton()->isVisible());
}

TEST_F(CutReply, TheMemoryKeepsItsTextAndItsSwitch) {
    svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":"- Ada\n- Rust","auto":true,"max":2000})")));
    svc.on("PUT", "/api/memory", Answer::json(200, kCut));
    open(1180, "data");
    auto* card = find<MemoryCard>();
    ASSERT_TRUE(card);
    ASSERT_TRUE(wait([&] { return card->state() == MemoryCard::State::viewing; }));
    pump();
    ASSERT_TRUE(card->autoSwitch()->isOn());

    toasts.clear();
    click(card->autoSwitch());
    ASSERT_TRUE(toasts.waitForNext());
    pump();
    EXPECT_EQ(toastText(), "Не удалось сохранить");
    EXPECT_TRUE(card->automatic());
    EXPECT_TRUE(card->autoSwitch()->isOn());
    EXPECT_EQ(card->text(), "- Ada\n- Rust");
    EXPECT_EQ(card->facts(), (QStringList{"Ada", "Rust"}));

    // An edit saved into the same cut reply stays in the editor.
    store->notify("-");
    click(card->editButton());
    ASSERT_TRUE(card->editor());
    click(card->editor()->editor());
    QTest::keyClick(card->editor()->editor(), Qt::Key_End, Qt::ControlModifier);
    typeText(card->editor()->editor(), "\n- Go");
    click(card->saveButton());
    ASSERT_TRUE(wait([&] { return svc.requestsTo("PUT", "/api/memory").size() == 2 && !card->busy(); }));
    pump();
    EXPECT_EQ(toastText(), "Не удалось сохранить");
    EXPECT_EQ(card->state(), MemoryCard::State::editing);
    EXPECT_EQ(card->draft().value_or(""), "- Ada\n- Rust\n- Go");
    EXPECT_EQ(card->text(), "- Ada\n- Rust");
}
