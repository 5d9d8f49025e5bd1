// Cards of the settings page as the real window shows them at the widths
// users meet: the empty memory's box holds all of its wrapped text, and a
// session without a sign-in time says nothing of signing in.
#include "settings/memory_card.h"
#include "settings/sessions_card.h"
#include "settings_fixture.h"
#include "support/seen_texts.h"

using namespace tavlen;

namespace {

class SettingsCardWidths : public SettingsFixture {};

TEST_F(SettingsCardWidths, TheEmptyMemoryBoxHoldsItsWholeText) {
    routeAll();
    svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":"","max":2000,"auto":true})")));
    for (int width : {1180, 1024, 768, 600}) {
        root.reset();
        open(width, "data");
        auto* card = find<MemoryCard>();
        ASSERT_TRUE(card);
        ASSERT_TRUE(wait([&] { return card->state() == MemoryCard::State::viewing; }));
        pump();
        const auto texts = SeenTexts::paintedIn(root.get(), card);
        const QString empty = QString::fromUtf8(
            "Пока пусто. Просто общайтесь: Tavlen AI сохранит важное о вас. Или добавьте факты сами.");
        EXPECT_EQ(SeenTexts::named(texts, empty).size(), 1) << width;
        for (const QString& f : SeenTexts::faults(texts)) ADD_FAILURE() << width << ": " << qPrintable(f);
        root->grab().save(shotPath(QString("settings-memory-empty-%1").arg(width)));
    }
}

TEST_F(SettingsCardWidths, ASessionWithoutItsSignInTimeDropsThatPiece) {
    // The report's sessions carry no sign-in time.
    routeAll();
    SettingsPage* page = open(1024, "security");
    ASSERT_TRUE(wait([&] { return page->state().sec().has_value(); }));
    pump();
    auto* card = find<SessionsCard>();
    ASSERT_TRUE(card);
    const auto texts = SeenTexts::paintedIn(root.get(), card);
    int details = 0;
    // The rows' second lines: an address (or its dash) and what follows.
    for (const SeenTexts::Seen& s : texts) {
        if (!s.text.startsWith("203.0.113.9") && !s.text.startsWith(QString::fromUtf8("—"))) continue;
        ++details;
        EXPECT_FALSE(s.text.endsWith(QString::fromUtf8("вход"))) << qPrintable(s.text);
    }
    EXPECT_EQ(details, 3);
}

}  // namespace
