// Reading the service's request rows and the texts the request table shows.
#include <QJsonDocument>

#include "account_fixture.h"
#include "design/request_table.h"
#include "model/history_item.h"
#include "service/fmt.h"

using namespace tavlen;

namespace {
J row(const char* json) {
    return J::parse(QByteArray(json));
}
}  // namespace

TEST(HistoryItemRead, MembersDefaultsAndId) {
    // The second argument is a row number that ends up in the id after the time, so two rows with
    // the same time still get different ids.
    const HistoryItem full = HistoryItem::fromJson(
        row(R"({"time":"2026-05-01T12:30:45Z","model":"gpt-5.5","input_tokens":1200,"output_tokens":"340",
                "cache_read":50,"charged":12.34,"duration_ms":1234})"),
        2);
    EXPECT_EQ(full.id, "2026-05-01T12:30:45Z#2");
    EXPECT_EQ(full.model, "gpt-5.5");
    EXPECT_EQ(full.input, 1200);
    EXPECT_EQ(full.output, 340);  // a numeric string reads as its number
    EXPECT_EQ(full.cacheRead, 50);
    EXPECT_DOUBLE_EQ(full.charged, 12.34);
    // ASSERT ends the test on failure, so the next line never dereferences an empty optional.
    ASSERT_TRUE(full.durationMs);
    EXPECT_EQ(*full.durationMs, 1234);

    // An empty object is a valid row: texts come out empty and counts as 0, while the duration
    // holds no value at all. That difference reaches the screen, where a missing duration becomes
    // a dash and a duration of 0 becomes "0.0 с".
    const HistoryItem empty = HistoryItem::fromJson(row("{}"), 0);
    EXPECT_EQ(empty.id, "#0");
    EXPECT_EQ(empty.time, "");
    EXPECT_EQ(empty.model, "");
    EXPECT_EQ(empty.input + empty.output + empty.cacheRead + empty.charged, 0);
    EXPECT_FALSE(empty.durationMs);

    // A member of the wrong type does not spoil the row: a duration that is no number counts as
    // missing, and a null charge reads as 0.
    const HistoryItem odd = HistoryItem::fromJson(row(R"({"time":1714566645,"duration_ms":"slow","charged":null})"), 7);
    EXPECT_EQ(odd.time, "1714566645");  // a number reads as its text
    EXPECT_FALSE(odd.durationMs);
    EXPECT_EQ(odd.charged, 0);
}

TEST(HistoryItemRead, DisplayNames) {
    // The free id must match whole and in lower case, so its capitalised spelling passes through
    // unchanged. Image ids match regardless of case, at the start or right after a vendor prefix
    // and its slash, and need something after the family name. Another word in front, or a slash
    // after the version, breaks the match, and the id is then shown as it is.
    const struct {
        const char* id;
        const char* shown;
    } cases[] = {
        {"sketchworks-free", "Sketchworks"},
        {"Sketchworks-Free", "Sketchworks-Free"},
        {"gpt-image-1", "Sketchworks · gpt-image-1"},
        {"openai/GPT-IMAGE-1.5", "Sketchworks · openai/GPT-IMAGE-1.5"},
        {"gemini-2.5-flash-image-preview", "Sketchworks · gemini-2.5-flash-image-preview"},
        {"google/gemini-3-pro-image", "Sketchworks · google/gemini-3-pro-image"},
        {"gpt-image-", "gpt-image-"},
        {"my-gpt-image-1", "my-gpt-image-1"},
        {"gpt-image-1/extra", "gpt-image-1/extra"},
        {"gemini-2.5-pro", "gemini-2.5-pro"},
        {"claude-sonnet-5-5", "claude-sonnet-5-5"},
    };
    for (const auto& c : cases) EXPECT_EQ(HistoryItem::displayName(c.id), QString::fromUtf8(c.shown)) << c.id;
}

TEST(HistoryItemRead, ChargeAndDurationTexts) {
    EXPECT_EQ(HistoryItem::chargeText(100), "100");
    // A small charge keeps one decimal after a comma, while whole ones get no ",0". At 150.5 the
    // decimal is already dropped and the value rounds up to 151.
    EXPECT_EQ(HistoryItem::chargeText(12.34), "12,3");
    EXPECT_EQ(HistoryItem::chargeText(150.5), "151");
    EXPECT_EQ(HistoryItem::chargeText(0), "0");
    EXPECT_EQ(HistoryItem::chargeText(12345.5), Fmt::nf(12346, 0));
    // Milliseconds are divided by 1000 and cut to one decimal: 1234 gives 1.234, then "1.2". The
    // separator is a dot here, unlike the comma in charges.
    EXPECT_EQ(HistoryItem::durationText(1234), "1.2 с");
    EXPECT_EQ(HistoryItem::durationText(0), "0.0 с");
    EXPECT_EQ(HistoryItem::durationText(125000), "125.0 с");  // never in minutes
}

class RequestTableTest : public AccountFixture {};

TEST_F(RequestTableTest, LayoutFollowsWidthAndRows) {
    // 768 is the first width that gets the grid. The second argument says that there are no rows,
    // and it decides the layout before the width does.
    EXPECT_EQ(RequestTable::layoutFor(767, false), RequestTable::Layout::narrow);
    EXPECT_EQ(RequestTable::layoutFor(768, false), RequestTable::Layout::wide);
    EXPECT_EQ(RequestTable::layoutFor(1180, true), RequestTable::Layout::empty);
    EXPECT_EQ(RequestTable::layoutFor(400, true), RequestTable::Layout::empty);

    for (int width : {767, 768}) {
        QWidget root;
        Breakpoints::set(&root, width);
        auto* table = new RequestTable(&root);
        table->setItems({HistoryItem::fromJson(row("{}"), 0), HistoryItem::fromJson(row("{}"), 1)});
        table->resize(width, 200);
        const bool wide = width >= 768;
        EXPECT_EQ(table->layout(), wide ? RequestTable::Layout::wide : RequestTable::Layout::narrow);
        // The grid adds a header row; the list has two-line blocks.
        const int grid = int(RequestTable::kHeaderHeight + 1 + 2 * (RequestTable::kRowHeight + 1));
        // In the grid the header and both rows take one extra pixel each, hence the three ones in
        // the sum. The narrow form is only required to differ from that height.
        if (wide)
            EXPECT_EQ(table->heightForWidth(width), grid);
        else
            EXPECT_NE(table->heightForWidth(width), grid);
    }
}

TEST_F(RequestTableTest, TheGridOnlyWhereItsSevenColumnsFit) {
    // A window of 830 with the side panel leaves the table some 500 pixels:
    // the rows take their two-line form there instead of running past its
    // side, and the grid comes back where the columns fit.
    QWidget root;
    // By the window's 830 alone the grid would be chosen, since that is past 768; the table's own
    // width has to decide.
    Breakpoints::set(&root, 830);
    auto* table = new RequestTable(&root);
    table->setItems({HistoryItem::fromJson(row(R"({"time":"2026-05-01T12:30:45Z","model":"claude-sonnet-5-5",
        "input_tokens":101779,"output_tokens":4884,"cache_read":20000,"charged":101779,"duration_ms":10600})"),
                                           0)});
    const struct {
        int width;
        RequestTable::Layout layout;
    } cases[] = {{486, RequestTable::Layout::narrow}, {516, RequestTable::Layout::narrow},
                 {900, RequestTable::Layout::wide}};
    for (const auto& c : cases) {
        table->resize(c.width, 200);
        EXPECT_EQ(table->layout(), c.layout) << c.width;
        // layoutAt() answers for a width passed in, and must agree with what the table chose when
        // it was resized to it.
        EXPECT_EQ(table->layoutAt(c.width), c.layout) << c.width;
    }
}

TEST_F(RequestTableTest, CellTexts) {
    const HistoryItem empty = HistoryItem::fromJson(row("{}"), 0);
    const QStringList cells = RequestTable::wideCells(empty);
    // The size is asserted first because the lines below index the list up to 6.
    ASSERT_EQ(cells.size(), 7);
    EXPECT_EQ(cells[6], "—");
    EXPECT_EQ(RequestTable::narrowDetails(empty).size(), 2);  // no duration in the list
    // The sign is the typographic minus, not the ASCII hyphen, and it stands even before a zero
    // charge.
    EXPECT_EQ(RequestTable::narrowCharge(empty), "−0");

    const HistoryItem item = HistoryItem::fromJson(
        row(R"({"model":"gpt-image-1","input_tokens":12000,"output_tokens":5,"cache_read":7,"charged":150.5,"duration_ms":840})"),
        0);
    const QStringList wide = RequestTable::wideCells(item);
    EXPECT_EQ(wide[1], "Sketchworks · gpt-image-1");
    EXPECT_EQ(wide[2], Fmt::nf(12000, 0));
    EXPECT_EQ(wide[4], "7");
    EXPECT_EQ(wide[5], "151");
    EXPECT_EQ(wide[6], "0.8 с");
    EXPECT_EQ(RequestTable::narrowCharge(item), "−151");
    // mid(1) leaves the first detail out of the comparison. What remains is input and output
    // joined by two spaces, then the duration, which is the third entry that the empty row lacked.
    EXPECT_EQ(RequestTable::narrowDetails(item).mid(1), QStringList({"↓" + Fmt::nf(12000, 0) + "  ↑5", "0.8 с"}));
    EXPECT_EQ(RequestTable::headers(),
              QStringList({"Время", "Модель", "Вход", "Выход", "Кэш (чтение)", "Списано, токенов", "Длительность"}));
}
