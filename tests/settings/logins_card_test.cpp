// The sign-in history: its states, and one row per record as sent.
#include "design/spinner.h"
#include "design/text_block.h"
#include "settings/logins_card.h"
#include "settings/load_failure.h"
#include "settings/logins_list.h"
#include "settings/settings_state.h"
#include "service/fmt.h"
#include "card_fixture.h"

using namespace tavlen;

// Puts parsed replies into SettingsState and reads back which part of the card shows: the spinner
// before any reply, the note for a history with no records, the failure, or the list. The row
// tests go on to the LoginsList inside the card, and the last one uses a list alone, with no
// state, to measure its layout at given widths.
class LoginsCardTest : public CardFixture {
protected:
    SettingsState state;
};

TEST_F(LoginsCardTest, StatesFollowTheReply) {
    Window w(*store, 900);
    auto* card = w.hold(new LoginsCard(state));
    EXPECT_TRUE(card->spinner()->isVisible());
    // A missing "logins", an object and a string all count as an empty history, not as a failed
    // load.
    for (const QByteArray reply : {QByteArray("{}"), QByteArray(R"({"logins":{}})"), QByteArray(R"({"logins":"x"})")}) {
        state.setSec(J::parse(reply));
        pump();
        EXPECT_TRUE(card->emptyNote()->isVisible()) << reply.toStdString();
        EXPECT_EQ(card->emptyNote()->text(), "Входов пока не было.");
        EXPECT_FALSE(card->spinner()->isVisible());
    }
    // The earlier reply is taken away first, so the failure is tried with no history to show.
    state.setSec(std::nullopt);
    state.setSecFailed(true);
    EXPECT_TRUE(card->failure()->isVisible());
    EXPECT_FALSE(card->spinner()->isVisible());
}

TEST_F(LoginsCardTest, OneRowPerRecordInOrder) {
    Window w(*store, 400);
    auto* card = w.hold(new LoginsCard(state));
    // The date that cannot be parsed is shown as sent, and the second record lacks both device and
    // address, so it gets the fallback name and a dash.
    state.setSec(J::parse(R"({"logins":[{"ua":"Mozilla/5.0 (Macintosh) Chrome/120","ip":"1.2.3.4","at":"not a date"},
        {"at":"2026-01-02T03:04:05Z"},{"ua":"Mozilla/5.0 (Macintosh) Chrome/120","ip":"1.2.3.4","at":"not a date"}]})"));
    pump();
    LoginsList* list = card->list();
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->rowCount(), 3);
    // Lines stand only between rows: 3 rows give 2, 25 give 24, and a single row gives none.
    EXPECT_EQ(list->hairlineCount(), 2);
    EXPECT_EQ(list->place(0), "1.2.3.4 · not a date");
    EXPECT_EQ(list->device(1), Fmt::device(std::nullopt));
    EXPECT_TRUE(list->place(1).startsWith("— · "));
    EXPECT_EQ(list->device(2), list->device(0));  // equal records, two rows

    QByteArray many = R"({"logins":[)";
    for (int i = 0; i < 25; ++i) many += QByteArray(i ? "," : "") + R"({"ip":"10.0.0.)" + QByteArray::number(i) + "\"}";
    state.setSec(J::parse(many + "]}"));
    // Read without pump(): the rows are rebuilt within setSec itself.
    EXPECT_EQ(list->rowCount(), 25);
    EXPECT_EQ(list->hairlineCount(), 24);
    state.setSec(J::parse(R"({"logins":[{}]})"));
    EXPECT_EQ(list->hairlineCount(), 0);
}

TEST(LoginsListWrap, TheTimeMovesBelowOnANarrowWidth) {
    LoginsList list;
    list.setLogins(
        {J::parse(R"({"ua":"Mozilla/5.0 (Macintosh) Chrome/120","ip":"203.0.113.77","at":"2026-01-02T03:04:05Z"})")});
    EXPECT_FALSE(list.wrapped(0, 900));
    EXPECT_TRUE(list.wrapped(0, 240));
    // The wrapped time takes height of its own, so the narrow list must ask for more.
    EXPECT_GT(list.heightForWidth(240), list.heightForWidth(900));
}
