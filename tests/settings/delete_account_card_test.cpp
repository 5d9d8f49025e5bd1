// The delete-account card: the confirmation word, the request and its body,
// and what a failure or a running deletion leaves working.
#include "settings/delete_account_button.h"
#include "settings/delete_account_card.h"
#include "card_fixture.h"

using namespace tavlen;

// Checks the delete-account card from the typed word to the request it causes. The first test
// covers the word comparison alone; the others put a real card in a window over a signed-in store
// and act on it by typing, clicking and pressing Return. Replies come from routes set on svc
// before the card acts, and svc records the requests for the checks that follow.
TEST(DeleteAccountWord, MatchesTheTranslatedWordOnly) {
    const struct {
        QString typed;
        bool match;
    } cases[] = {
        {"удалить", true},   {"УДАЛИТЬ", true},   {"  Удалить  ", true}, {"\tудалить\t", true}, {"DELETE", false},
        {"УДАЛИТЬ!", false}, {"УДАЛИ ТЬ", false}, {"удалить\n", false},  {"", false},
    };
    EXPECT_EQ(DeleteAccountCard::confirmationWord(), "УДАЛИТЬ");
    // Spaces and tabs around the word are ignored, as is its case, but a trailing line break is
    // not. DELETE fails here although it is the word the service receives.
    for (const auto& c : cases) EXPECT_EQ(DeleteAccountCard::matches(c.typed), c.match) << c.typed.toStdString();
}

class DeleteAccountTest : public CardFixture {};

TEST_F(DeleteAccountTest, SendsTheEnglishWordAndSignsOut) {
    signIn();
    Answer held;  // the deletion stays under way until the test answers it
    held.stallBeforeHead = true;
    svc.on("DELETE", "/api/account", held);
    svc.on("DELETE", "/api/auth/token", Answer::empty(204));
    Window w(*store, 900);
    auto* card = w.hold(new DeleteAccountCard(*store));
    EXPECT_EQ(card->field()->editor()->placeholderText(), "Введите УДАЛИТЬ для подтверждения");
    EXPECT_TRUE(card->button()->dimmed());
    type(card->field(), "Удалить");
    EXPECT_FALSE(card->button()->dimmed());
    click(card->button());
    EXPECT_TRUE(card->busy());
    EXPECT_TRUE(card->button()->dimmed());
    // Neither Return nor the button starts a second deletion meanwhile.
    pressReturn(card->field()->editor());
    click(card->button());
    ASSERT_TRUE(wait([&] {
        // Answering inside the polled condition repeats the answer on each pass until the held
        // request has been met and the store has signed out.
        svc.answerHeld(Answer::json(200, QByteArray("{}")));
        return store->phase() == Store::Phase::signedOut;
    }));
    const auto sent = svc.requestsTo("DELETE", "/api/account");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].json(), QJsonObject({{"confirm", "DELETE"}}));
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
}

TEST_F(DeleteAccountTest, AFailureKeepsTheWordAndTheButton) {
    signIn();
    svc.on("DELETE", "/api/account", Answer::json(409, QByteArray(R"({"error":"x","message":"Family owners first"})")));
    Window w(*store, 900);
    auto* card = w.hold(new DeleteAccountCard(*store));
    type(card->field(), " удалить ");
    pressReturn(card->field()->editor());
    ASSERT_TRUE(toasts.waitForNext());
    ASSERT_TRUE(wait([&] { return !card->busy(); }));
    EXPECT_EQ(toastText(), "Не получилось");
    EXPECT_EQ(toastDetail().value_or(""), "Family owners first");
    EXPECT_FALSE(toastOk());
    // The text is compared with its outer spaces: a failure must leave the field exactly as typed,
    // ready for another try.
    EXPECT_EQ(card->field()->text(), " удалить ");
    EXPECT_FALSE(card->button()->dimmed());
    EXPECT_TRUE(store->account().has_value());
}

TEST_F(DeleteAccountTest, HiddenWithoutASignInProfile) {
    signIn(false);
    Window w(*store, 900);
    auto* card = w.hold(new DeleteAccountCard(*store));
    EXPECT_FALSE(card->isVisible());
    // The card already exists when the profile arrives, so its visibility has to follow the store
    // and cannot be settled once at construction.
    signIn(true);
    pump();
    EXPECT_TRUE(card->isVisible());
}
