// The daily limit card: reading the typed amount, saving and removing the
// cap against the service double, and the field following the stored limit.
#include "design/spinner.h"
#include "design/text_block.h"
#include "model/key_settings.h"
#include "settings/load_failure.h"
#include "settings/settings_state.h"
#include "settings/limit_card.h"
#include "settings/limit_usage.h"
#include "card_fixture.h"

using namespace tavlen;

// Tries the amount parser through static calls, then drives a live card over the store, the
// service double and a SettingsState that the test fills by hand. A typed amount leaves as a POST,
// and the reply comes back as a changed dailyLimit in the state, from which the field, the buttons
// and the usage line take what they show. The tests that save call state.follow first, since the
// outcome has to reach the state the card reads. The rest set the state or the account directly
// and look at what is visible.
TEST(LimitAmount, ReadsWholeNumbersOnly) {
    // Amount and validity are checked apart because they can differ: "-5" is read as -5 yet
    // refused, while text that cannot be read gives 0. The largest qint64 is accepted, and one
    // more gives 0 instead of wrapping round. Spaces, underscores and a leading plus are let
    // through, but a comma, a point, an exponent or a digit outside ASCII is not.
    const struct {
        QString text;
        qint64 amount;
        bool valid;
    } cases[] = {
        {"2 000 000", 2000000, true},
        {"2_000_000", 2000000, true},
        {" 2000000\n", 2000000, true},
        {"+2000000", 2000000, true},
        {"2,000,000", 0, false},
        {"2.5", 0, false},
        {"2e6", 0, false},
        {"twenty", 0, false},
        {"-5", -5, false},
        {"0", 0, false},
        {"9223372036854775808", 0, false},
        {"9223372036854775807", 9223372036854775807, true},
        {"", 0, false},
        {"٣", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LimitCard::enteredAmount(c.text), c.amount) << c.text.toStdString();
        EXPECT_EQ(LimitCard::validEntry(c.text), c.valid) << c.text.toStdString();
    }
}

// Each test starts signed in, with a state that holds no settings yet. The state is a member, so
// it outlives the Window and card that a test body makes.
class LimitCardTest : public CardFixture {
protected:
    void SetUp() override {
        CardFixture::SetUp();
        signIn();
    }
    SettingsState state;
};

TEST_F(LimitCardTest, SavesAndRemovesTheCap) {
    // The store saves the cap and files what the service holds.
    state.follow(store->keySettings());
    Window w(*store, 900);
    auto* card = w.hold(new LimitCard(*store, state));
    EXPECT_TRUE(card->spinner()->isVisible());
    // Cap 2000000 and 500000 spent: 500000 / 2000000 is the fill of 0.25 expected below. Until
    // this call the card had no settings, which is why the spinner was showing.
    state.setSettings(KeySettings{"auto", 2000000, 500000});
    pump();
    EXPECT_FALSE(card->spinner()->isVisible());
    EXPECT_EQ(card->field()->text(), "2000000");
    // The groups of digits are joined by no-break spaces, so plain spaces here would fail the
    // comparison. The field above holds the bare digits.
    EXPECT_EQ(card->usage()->line(), "Потрачено за последние 24 часа: 500\u00a0000 токенов из\u00a02\u00a0000\u00a0000");
    EXPECT_DOUBLE_EQ(*card->usage()->fill(), 0.25);
    EXPECT_TRUE(card->saveButton()->disabled());  // the amount equals the cap
    // Save compares amounts, not text: with its spaces this still reads as 2000000, the stored
    // cap.
    type(card->field(), "2 000 000");
    EXPECT_TRUE(card->saveButton()->disabled());
    EXPECT_FALSE(card->removeButton()->disabled());

    const Answer saved = Answer::json(200, QByteArray(R"({"daily_limit":1500000})"));
    Answer held;  // still under way when the click has ended, until answered
    held.stallBeforeHead = true;
    // Answers are taken in order: the save gets the held one, the later removal gets the empty
    // object.
    svc.queue("POST", "/api/settings", {held, Answer::json(200, QByteArray("{}"))});
    type(card->field(), "1_500_000");
    click(card->saveButton());
    EXPECT_TRUE(card->busy());
    // The reply is given from inside the polled condition, so the test need not know when the
    // request reaches the service.
    ASSERT_TRUE(wait([&] {
        svc.answerHeld(saved);
        return !card->busy();
    }));
    EXPECT_EQ(svc.requestsTo("POST", "/api/settings").at(0).json(), QJsonObject({{"daily_limit", 1500000}}));
    EXPECT_EQ(state.settings()->dailyLimit, 1500000);
    EXPECT_EQ(card->field()->text(), "1500000");
    EXPECT_EQ(toastText(), "Лимит сохранён");

    click(card->removeButton());
    ASSERT_TRUE(wait([&] { return !card->busy(); }));
    // Removal is an explicit null in the body; leaving the key out would not pass.
    const QJsonObject removed = svc.requestsTo("POST", "/api/settings").at(1).json();
    EXPECT_TRUE(removed.contains("daily_limit") && removed["daily_limit"].isNull());
    EXPECT_FALSE(state.settings()->dailyLimit.has_value());
    EXPECT_EQ(card->field()->text(), "");
    EXPECT_FALSE(card->removeButton()->isVisible());
    // Without a cap there is no fraction to draw, so the fill is absent, which differs from a fill
    // of 0.
    EXPECT_FALSE(card->usage()->fill().has_value());
    EXPECT_EQ(toastText(), "Лимит снят");
}

TEST_F(LimitCardTest, ReturnSavesEvenTheSameAmountAndFailuresChangeNothing) {
    state.follow(store->keySettings());
    state.setSettings(KeySettings{"auto", 2000000, 0});
    const Answer refused = Answer::json(500, QByteArray(R"({"error":"x"})"));
    Answer held;  // under way until the test answers it
    held.stallBeforeHead = true;
    svc.on("POST", "/api/settings", held);
    Window w(*store, 900);
    auto* card = w.hold(new LimitCard(*store, state));
    // The field already holds the cap of 2000000, the case in which the Save button is disabled,
    // yet Return still sends it.
    click(card->field());
    pressReturn(card->field()->editor());
    EXPECT_TRUE(card->busy());
    pressReturn(card->field()->editor());  // no second save meanwhile
    ASSERT_TRUE(wait([&] {
        svc.answerHeld(refused);
        return !card->busy();
    }));
    ASSERT_TRUE(toasts.waitForNext());
    EXPECT_EQ(svc.requestsTo("POST", "/api/settings").size(), 1);
    EXPECT_EQ(toastText(), "Не удалось сохранить");
    EXPECT_EQ(state.settings()->dailyLimit, 2000000);
    // A negative amount is stopped before any request, so the count stays at the one refused save.
    type(card->field(), "-5");
    pressReturn(card->field()->editor());
    EXPECT_EQ(svc.requestsTo("POST", "/api/settings").size(), 1);
}

TEST(LimitUsageBar, FillIsCappedAndALimitUnderOneCountsAsOne) {
    LimitUsage u;
    // Spent comes first, then the limit. 10 of 0 is taken as 10 / 1 and cut to 1; 0 of 0 becomes 0
    // / 1, so nothing is divided by zero; 300 of 100 would be 3 and is cut to 1.
    u.set(10, 0);
    EXPECT_EQ(*u.fill(), 1);
    u.set(0, 0);
    EXPECT_EQ(*u.fill(), 0);
    u.set(300, 100);
    EXPECT_EQ(*u.fill(), 1);
}

TEST_F(LimitCardTest, AFailedLoadOffersARetryNotADefault) {
    int reloads = 0;
    state.reloadSettings = [&]() -> QCoro::Task<void> {
        ++reloads;
        co_return;
    };
    Window w(*store, 900);
    auto* card = w.hold(new LimitCard(*store, state));
    state.setSettingsFailed(true);
    pump();
    EXPECT_TRUE(card->failure()->isVisible());
    EXPECT_FALSE(card->spinner()->isVisible());
    EXPECT_FALSE(card->field()->isVisible());
    click(card->failure()->retryButton());
    EXPECT_EQ(reloads, 1);
}

TEST_F(LimitCardTest, HiddenForAnAccountWithoutId) {
    signIn(true, std::nullopt);
    Window w(*store, 900);
    auto* card = w.hold(new LimitCard(*store, state));
    EXPECT_FALSE(card->isVisible());
}

// The card's words name the key in use by its prefix; a record without one,
// or with one that holds nothing to show, names no key and leaves no empty
// brackets.
TEST_F(LimitCardTest, TheWordsNameTheKeyOnlyWhenThePrefixSaysOne) {
    // U+202E and U+2066 are invisible direction marks. A prefix made only of them counts as empty,
    // and one in front of real text is dropped, so the last case shows "tv_live_21ba".
    const struct {
        std::optional<QString> prefix;
        const char* named;  // what stands in the brackets, or none
    } cases[] = {
        {QStringLiteral("tv_live_ab12"), "tv_live_ab12"},
        {std::nullopt, nullptr},
        {QString(), nullptr},
        {QStringLiteral("  "), nullptr},
        {QStringLiteral("\u202e\u2066"), nullptr},
        {QStringLiteral("\u202etv_live_21ba"), "tv_live_21ba"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix.value_or("(none)").toStdString());
        Account a;
        a.id = 7;
        a.key_prefix = c.prefix;
        store->setAccount(a);
        Window w(*store, 900);
        auto* card = w.hold(new LimitCard(*store, state));
        QString words;
        for (QWidget* w : card->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<TextBlock*>(w); t && t->text().startsWith(QString::fromUtf8("Потолок")))
                words = t->text();
        // An empty string would pass the check for "()" below, so the text has to be found first.
        ASSERT_FALSE(words.isEmpty());
        EXPECT_FALSE(words.contains(QStringLiteral("()")));
        if (c.named)
            EXPECT_TRUE(words.startsWith(QString::fromUtf8("Потолок для ключа в работе (%1) за скользящие 24 часа.")
                                             .arg(QString::fromUtf8(c.named))))
                << words.toStdString();
        else
            EXPECT_TRUE(words.startsWith(QString::fromUtf8("Потолок для ключа в работе за скользящие 24 часа.")))
                << words.toStdString();
    }
}
