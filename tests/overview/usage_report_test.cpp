// Reading the usage report leniently, and the request that fetches it.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <cmath>

#include "overview/usage_report.h"

using namespace tavlen;

namespace {
// The text goes through J::parse before the report is built, so input that is not JSON reaches the
// constructor too, as whatever J::parse makes of it.
UsageReport read(const char* json) {
    return UsageReport(J::parse(QByteArray(json)));
}
}  // namespace

TEST(UsageReportRead, EmptyObjectAndNonObjectsGiveTheEmptyReport) {
    for (const char* json : {"{}", "[]", "null", "7", "\"x\"", "not json at all"}) {
        SCOPED_TRACE(json);
        const UsageReport r = read(json);
        // The optional members must stay unset, not become zeros, so that "nothing was sent" can
        // be told from "zero was sent"; the lists have no such state and are simply empty.
        EXPECT_FALSE(r.runway);
        EXPECT_FALSE(r.period);
        EXPECT_FALSE(r.previous);
        EXPECT_FALSE(r.byDayModel);
        EXPECT_TRUE(r.byModel.isEmpty());
        EXPECT_TRUE(r.byDay.isEmpty());
        EXPECT_TRUE(r.heat.isEmpty());
        EXPECT_TRUE(r.recent.isEmpty());
    }
}

TEST(UsageReportRead, TotalsAreAbsentOnlyWhenMissingOrNull) {
    // Presence depends on the key alone: 5 and [] hold no totals, yet they give a present value
    // full of zeros. Inside an object the fields are lenient, so "7" reads as 7 and true as 1.
    const struct {
        const char* json;
        bool present;
        double requests;
    } cases[] = {
        {R"({"period": null})", false, 0},
        {R"({"period": 5})", true, 0},
        {R"({"period": []})", true, 0},
        {R"({"period": {"requests": "7"}})", true, 7},
        {R"({"period": {"requests": true, "tokens": 2}})", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const UsageReport r = read(c.json);
        ASSERT_EQ(bool(r.period), c.present);
        // An absent total has nothing to dereference, so the row ends here.
        if (!c.present) continue;
        EXPECT_EQ(r.period->requests, c.requests);
        EXPECT_EQ(r.period->spent, 0);
    }
}

TEST(UsageReportRead, ByDayModelIsAbsentOnlyWhenMissingOrNull) {
    EXPECT_FALSE(read(R"({"by_day_model": null})").byDayModel);
    EXPECT_FALSE(read(R"({})").byDayModel);
    // The optional is asserted before the next line goes through ->, which is undefined on an
    // empty one. A value that is no array, such as "x", counts as an empty list.
    ASSERT_TRUE(read(R"({"by_day_model": []})").byDayModel);
    EXPECT_TRUE(read(R"({"by_day_model": []})").byDayModel->isEmpty());
    ASSERT_TRUE(read(R"({"by_day_model": "x"})").byDayModel);
    EXPECT_TRUE(read(R"({"by_day_model": "x"})").byDayModel->isEmpty());
    const UsageReport r = read(R"({"by_day_model": [{"date": "2026-12-01", "model": "m", "tokens": 5}, 3]})");
    ASSERT_EQ(r.byDayModel->size(), 2);
    EXPECT_EQ(r.byDayModel->at(0).model, "m");
    EXPECT_EQ(r.byDayModel->at(0).tokens, 5);
    EXPECT_EQ(r.byDayModel->at(1).date, "");  // an element that is no object gives defaults
}

TEST(UsageReportRead, RowsReadTheirFieldsByTheValueRules) {
    // The number rules accept a string, so "12.5" becomes 12.5. The text rules accept a number but
    // not a boolean: model 42 reads as "42", while true gives the empty string.
    const UsageReport r = read(R"({
        "runway_days": "12.5",
        "by_model": [{"model": true, "requests": 3, "input_tokens": 10, "output_tokens": 4, "spent": 9.5},
                     {"model": 42}],
        "by_day": [{"date": "2026-12-01", "requests": 2, "tokens": 30, "spent": 1}]
    })");
    ASSERT_TRUE(r.runway);
    EXPECT_EQ(*r.runway, 12.5);
    ASSERT_EQ(r.byModel.size(), 2);
    EXPECT_EQ(r.byModel[0].model, "");
    EXPECT_EQ(r.byModel[0].input, 10);
    EXPECT_EQ(r.byModel[0].output, 4);
    EXPECT_EQ(r.byModel[0].spent, 9.5);
    EXPECT_EQ(r.byModel[1].model, "42");
    ASSERT_EQ(r.byDay.size(), 1);
    EXPECT_EQ(r.byDay[0].tokens, 30);
}

// Weekday and hour are truncated toward zero; values no integer can hold
// name no cell instead of being converted.
TEST(UsageReportRead, HeatCellsTruncateAndRefuseWhatNoIntegerHolds) {
    // Each coordinate is judged by itself: 3000000000 is above the int maximum of 2147483647 and
    // gives -1, while the hour 7 beside it is kept. A missing coordinate is 0, a real cell, so -1
    // alone marks one that names none.
    const struct {
        const char* cell;
        int dow, hour;
    } cases[] = {
        {R"({"dow": 2.9, "hour": "5"})", 2, 5},         {R"({})", 0, 0},
        {R"({"dow": -0.5, "hour": 23.99})", 0, 23},     {R"({"dow": 1e300, "hour": -1e300})", -1, -1},
        {R"({"dow": "1e999", "hour": "nan"})", -1, -1}, {R"({"dow": 3000000000, "hour": 7})", -1, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        // The joined QByteArray converts to the const char* that read takes; the temporary lives
        // to the end of the statement, and read copies its bytes.
        const UsageReport r = read(QByteArray("{\"heat\": [") + c.cell + "]}");
        ASSERT_EQ(r.heat.size(), 1);
        EXPECT_EQ(r.heat[0].dow, c.dow);
        EXPECT_EQ(r.heat[0].hour, c.hour);
    }
}

TEST(UsageReportRead, RecentRowsAreNumberedInArrayOrder) {
    const UsageReport r = read(R"({"recent": [3, {"time": "t1", "model": "m", "charged": 5, "duration_ms": 900}]})");
    ASSERT_EQ(r.recent.size(), 2);
    // The id is the time, a '#' and the index in the array. The element 3 has no time and still
    // uses up index 0, so the row after it is "t1#1".
    EXPECT_EQ(r.recent[0].id, "#0");
    EXPECT_EQ(r.recent[1].id, "t1#1");
    EXPECT_EQ(r.recent[1].charged, 5);
    EXPECT_EQ(r.recent[1].durationMs, 900);
    EXPECT_FALSE(r.recent[0].durationMs);
}

TEST(UsageReportPath, SendsTheWindowAndTheZoneInWholeMinutes) {
    // Seconds are divided by 60 and cut toward zero: 20700 gives 345, and -90, which is -1.5
    // minutes, gives -1 where rounding down would give -2. The sign is kept as passed.
    const struct {
        int days, seconds;
        const char* path;
    } cases[] = {
        {30, -7200, "/api/usage?days=30&tz=-120"}, {30, 0, "/api/usage?days=30&tz=0"},
        {7, 10800, "/api/usage?days=7&tz=180"},    {90, -12600, "/api/usage?days=90&tz=-210"},
        {7, 20700, "/api/usage?days=7&tz=345"},    {7, -90, "/api/usage?days=7&tz=-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(UsageReport::path(c.days, c.seconds), c.path);
}
