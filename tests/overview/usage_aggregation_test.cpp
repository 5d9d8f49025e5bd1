// The derivations of the overview from one report: window, ranking, kept
// names and "__other", colours, totals and averages, greeting and sparkline,
// and the pure rules of the charts that draw them.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <cmath>
#include <limits>

#include "overview/balance_hero.h"
#include "overview/donut.h"
#include "overview/heatmap.h"
#include "overview/kpi.h"
#include "overview/model_bars.h"
#include "overview/stacked_bars.h"
#include "overview/area_chart.h"
#include "overview/chart_tip.h"
#include "overview/usage_aggregation.h"
#include "overview/viz.h"
#include "design/theme.h"
#include "service/fmt.h"
#include "service/translation.h"

using namespace tavlen;

namespace {

using ByModel = UsageReport::ByModel;

UsageReport withModels(QList<ByModel> rows) {
    UsageReport r;
    r.byModel = std::move(rows);
    return r;
}

// Spend and requests both grow with the index, so a higher number always ranks higher: models(9)
// runs from m0 with 10 requests and 100 spent to m8 with 18 and 900. The expected orders and sums
// below rest on this.
QList<ByModel> models(int n) {
    QList<ByModel> rows;
    for (int i = 0; i < n; ++i)
        rows.append({QStringLiteral("m%1").arg(i), double(10 + i), 0, 0, double(100 * (i + 1))});
    return rows;
}

QStringList names(const QList<ByModel>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.model;
    return out;
}

// Either argument may be nullopt, so a test can tell an absent name from one that is present but
// blank.
Account accountNamed(std::optional<QString> name, std::optional<QString> login) {
    Account a;
    Profile p;
    p.name = name;
    p.login = login;
    a.profile = p;
    return a;
}

// Non-finite inputs for the edge cases. NaN equals nothing, itself included, so the tests expect a
// definite fallback for it and never compare a result with NaN.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(UsageAggregation, KeepsSevenModelsOrSixAndFoldsTheRest) {
    // The limit is seven rows in all. Seven models fit as they are; from eight on, six stay and
    // the seventh row is the folded one, so a fold always covers at least two models.
    const struct {
        int models;
        int kept;
        bool other;
    } cases[] = {{0, 0, false}, {3, 3, false}, {7, 7, false}, {8, 6, true}, {9, 6, true}, {50, 6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.models);
        const UsageAggregation a = UsageAggregation::make(withModels(models(c.models)), {}, std::nullopt);
        EXPECT_EQ(a.kept.size(), c.kept);
        EXPECT_EQ(a.spendRows.size(), c.kept + (c.other ? 1 : 0));
        // The emptiness check comes first because last() on an empty list is invalid, and the
        // zero-model case has no rows.
        EXPECT_EQ(!a.spendRows.isEmpty() && a.spendRows.last().model == kOtherModel, c.other);
    }
    // With nine models the kept ones are the six largest spenders, and the
    // folded row sums the other three's requests and spend, nothing else.
    const UsageAggregation a = UsageAggregation::make(withModels(models(9)), {}, std::nullopt);
    // Spends run from 900 for m8 down to 100 for m0, so m3 with 400 is the last one kept, and m0,
    // m1 and m2 are folded. The list is in rank order, which the colour check below relies on.
    EXPECT_EQ(a.kept, QStringList({"m8", "m7", "m6", "m5", "m4", "m3"}));
    const ByModel& other = a.spendRows.last();
    EXPECT_EQ(other.requests, 10 + 11 + 12);
    EXPECT_EQ(other.spent, 100 + 200 + 300);
    EXPECT_EQ(other.input, 0);
    EXPECT_EQ(other.output, 0);
    // Colours come back as callables, so they are called before comparing. A kept model takes the
    // palette slot of its rank; the folded row and a model inside it, such as m0, share the
    // neutral colour.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.colorOf(a.kept[i])(), Viz::slotColors()[i]());
    EXPECT_EQ(a.colorOf(kOtherModel)(), Viz::other());
    EXPECT_EQ(a.colorOf("m0")(), Viz::other());
}

// Here d leads with a spend of 7. Among the three that spent 5, b and c have 3 requests against 1
// for a, and b precedes c only because the report lists it first. The NaN spend of e sorts below
// every real number.
TEST(UsageAggregation, RanksBySpendThenRequestsThenReportOrder) {
    const UsageAggregation a = UsageAggregation::make(
        withModels({{"a", 1, 0, 0, 5}, {"b", 3, 0, 0, 5}, {"c", 3, 0, 0, 5}, {"d", 9, 0, 0, 7}, {"e", 0, 0, 0, kNaN}}),
        {}, std::nullopt);
    EXPECT_EQ(names(a.ranking), QStringList({"d", "b", "c", "a", "e"}));
}

TEST(UsageAggregation, RequestRowsPutOtherLastWhateverItsCount) {
    QList<ByModel> rows = models(8);
    // The two smallest spenders get the most requests, which shows that spend alone decides what
    // is folded. Their sum, 1000 + 500 = 1500, would lead the rows if the folded one were sorted
    // with the others.
    rows[0].requests = 1000;  // folded (smallest spend), but the most requests
    rows[1].requests = 500;
    const UsageAggregation a = UsageAggregation::make(withModels(rows), {}, std::nullopt);
    ASSERT_EQ(a.requestRows.size(), 7);
    EXPECT_EQ(a.requestRows.last().model, kOtherModel);
    EXPECT_EQ(a.requestRows.last().requests, 1500);
    // Stops before index 6, the folded row, since only the six kept rows are in descending order.
    for (int i = 1; i < 6; ++i) EXPECT_GE(a.requestRows[i - 1].requests, a.requestRows[i].requests);
}

TEST(UsageAggregation, NoModelsGiveNoRowsAndTheOtherColourEverywhere) {
    const UsageAggregation a = UsageAggregation::make(UsageReport(), {}, std::nullopt);
    EXPECT_TRUE(a.kept.isEmpty());
    EXPECT_TRUE(a.spendRows.isEmpty());
    EXPECT_TRUE(a.requestRows.isEmpty());
    EXPECT_EQ(a.tableColor("anything")(), Viz::other());
}

TEST(UsageAggregation, DaySeriesTakesTheFirstRowOfADateAndZeroesTheRest) {
    UsageReport r;
    // The second row of 2026-12-02 must not replace or add to the first: its day shows 10 tokens,
    // not 90 or 100. 2026-12-01 has no row and still gets a place with zero, so the series has one
    // entry per key.
    r.byDay = {{"2026-12-02", 1, 10, 1, {}},
               {"2026-12-02", 9, 90, 9, {}},
               {"2026-11-01", 5, 50, 5, {}},  // outside the window
               {"2026-12-03", 2, 20, 2, {}}};
    const QStringList keys = {"2026-12-01", "2026-12-02", "2026-12-03"};
    const UsageAggregation a = UsageAggregation::make(r, keys, std::nullopt);
    ASSERT_EQ(a.series.size(), 3);
    EXPECT_EQ(a.series[0].date, "2026-12-01");
    EXPECT_EQ(a.series[0].tokens, 0);
    EXPECT_EQ(a.series[1].tokens, 10);
    EXPECT_EQ(a.series[2].tokens, 20);
    // Without a period the totals sum every "by_day" row, the outside one too.
    EXPECT_EQ(a.current.requests, 17);
    EXPECT_EQ(a.current.tokens, 170);
    EXPECT_EQ(a.average, 10);
    EXPECT_FALSE(a.previous);
    EXPECT_FALSE(a.previousAverage);
}

TEST(UsageAggregation, TotalsAndAveragesOfBothPeriods) {
    UsageReport r;
    // When the report carries period totals, the average comes from them: 100 tokens over 4
    // requests is 25. The previous period has 50 tokens but no requests, so its average is present
    // and 0 rather than a division by zero.
    r.period = UsageReport::Totals{4, 100, 7};
    r.previous = UsageReport::Totals{0, 50, 3};
    const UsageAggregation a = UsageAggregation::make(r, {}, std::nullopt);
    EXPECT_EQ(a.average, 25);
    ASSERT_TRUE(a.previousAverage);
    EXPECT_EQ(*a.previousAverage, 0);
    EXPECT_EQ(UsageAggregation::make(UsageReport(), {}, std::nullopt).average, 0);
}

TEST(UsageAggregation, SparkTakesTheLastThirtyDays) {
    for (int n : {7, 30, 90}) {
        // A window shorter than thirty days is taken whole, so 7 days give 7 points, while 30 and
        // 90 both give 30.
        const UsageAggregation a =
            UsageAggregation::make(UsageReport(), windowDays(n, QDate(2026, 12, 14)), std::nullopt);
        EXPECT_EQ(a.spark.size(), std::min(n, 30)) << n;
    }
}

TEST(UsageAggregation, GreetingNameIsTheFirstWordElseTheLogin) {
    // Surrounding spaces are trimmed before the first word is taken. A name of spaces alone counts
    // as no name and falls through to the login, and with neither there is no greeting name at
    // all, not an empty one.
    const struct {
        std::optional<QString> name, login;
        std::optional<QString> greeting;
    } cases[] = {
        {"Анна Петрова", "anna", "Анна"}, {"  Лев  ", std::nullopt, "Лев"},           {"   ", "lev", "lev"},
        {std::nullopt, "lev", "lev"},     {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const UsageAggregation a = UsageAggregation::make(UsageReport(), {}, accountNamed(c.name, c.login));
        EXPECT_EQ(a.greetingName, c.greeting);
    }
    EXPECT_FALSE(UsageAggregation::make(UsageReport(), {}, std::nullopt).greetingName);
}

TEST(VizScales, NiceMaxRoundsUpToAStep) {
    // The tops used here are 1, 2, 2.5, 5 and 10 times a power of ten: 2.2 goes to 2.5, 11 to 20
    // and 7300 to 10000. A value already on a step stays there. Zero, negatives and NaN give 1, so
    // an axis never has a zero or undefined height.
    const struct {
        double v, top;
    } cases[] = {{0, 1},       {-5, 1},       {kNaN, 1}, {0.3, 0.5}, {2.2, 2.5}, {7, 10},      {11, 20},
                 {1000, 1000}, {999.9, 1000}, {2, 2},    {2.5, 2.5}, {50, 50},   {7300, 10000}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(niceMax(c.v), c.top) << c.v;
}

TEST(VizScales, DayKeysAndLabels) {
    EXPECT_EQ(ymd(QDate(2025, 3, 1)), "2025-03-01");
    // The given day is the last of the window and counts towards its length, so seven days ending
    // on the 31st begin on the 25th.
    const QStringList week = windowDays(7, QDate(2026, 3, 31));
    EXPECT_EQ(week, QStringList({"2026-03-25", "2026-03-26", "2026-03-27", "2026-03-28", "2026-03-29", "2026-03-30",
                                 "2026-03-31"}));
    EXPECT_TRUE(windowDays(0).isEmpty());
    EXPECT_EQ(windowDays(7).last(), ymd(QDate::currentDate()));
    EXPECT_EQ(shortDate("2026-12-05"), QStringLiteral("5 дек."));
    // Text that is no valid date in the expected form comes back unchanged, including one with the
    // right shape but a thirteenth month.
    for (const char* bad : {"", "2026/12/05", "2026-13-01", "x"}) EXPECT_EQ(shortDate(bad), QString(bad));
}

TEST(VizScales, RoundWholeNeverOverflows) {
    // Halves round away from zero on both sides. For values beyond the integer range only the sign
    // of the result is checked, since the exact bound is not part of the rule.
    EXPECT_EQ(roundWhole(2.5), 3);
    EXPECT_EQ(roundWhole(-2.5), -3);
    EXPECT_EQ(roundWhole(kNaN), 0);
    EXPECT_GT(roundWhole(kInf), 0);
    EXPECT_LT(roundWhole(-1e300), 0);
}

TEST(KpiDelta, ComparesWithThePreviousPeriod) {
    // A zero baseline has no percentage, so it gets words instead, and a missing one gets a single
    // space. From 100% on the decimals go: 25.04 against 10 is +150.4%, shown as +150%. The arrow
    // follows the unrounded change, so 99.96 against 100 is a fall although it reads 0.0%.
    // Non-finite inputs, and changes too large to print, give a dash.
    const struct {
        double now;
        std::optional<double> before;
        const char* change;
        int tone;  // 0 muted, 1 success, -1 danger
    } cases[] = {
        {5, std::nullopt, " ", 0},  {5, 0, "новое в этом периоде", 0}, {0, 0, "нет активности", 0},
        {250, 200, "▲ +25.0%", 1},  {150, 200, "▼ 25.0%", -1},         {100, 100, "▲ +0.0%", 1},
        {0, 100, "▼ 100%", -1},     {25.04, 10, "▲ +150%", 1},         {501, 200, "▲ +151%", 1},
        {99.96, 100, "▼ 0.0%", -1}, {1e308, 1e-300, "—", 0},           {kInf, 5, "—", 0},
        {kNaN, 0, "—", 0},          {5, kNaN, "—", 0},                 {1e15, 1e-3, "—", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        const Kpi::Delta d = Kpi::delta(c.now, c.before);
        EXPECT_EQ(d.change, QString::fromUtf8(c.change));
        const QColor want = c.tone == 0 ? T::muted() : c.tone > 0 ? T::success() : T::danger();
        EXPECT_EQ(d.color(), want);
        // The words of comparison accompany only a change that has a direction; every muted result
        // stands alone.
        EXPECT_EQ(d.rest.isEmpty(), c.tone == 0);
    }
    EXPECT_EQ(Kpi::delta(250, 200).rest, " к прошлому периоду");
}

TEST(BalanceHeroText, FigureRunwayAndSpark) {
    EXPECT_EQ(BalanceHero::figure(1'000'000), "1.00M");
    EXPECT_EQ(BalanceHero::figure(1'250'000), "1.25M");
    // Just below a million the figure falls back to the common token format; the two-decimal form
    // starts at exactly 1,000,000.
    EXPECT_EQ(BalanceHero::figure(999'999), Fmt::tok(999'999));
    // The days are rounded, 12.5 to 13, and the Russian noun must agree with the rounded number,
    // hence the separate case for 1.
    EXPECT_EQ(BalanceHero::runwayText(12.5), QStringLiteral("≈ 13 дней при текущем темпе"));
    EXPECT_EQ(BalanceHero::runwayText(1), QStringLiteral("≈ 1 день при текущем темпе"));
    EXPECT_FALSE(BalanceHero::runwayText(std::nullopt));
    // A runway that is no number of days the line can say has no line.
    EXPECT_FALSE(BalanceHero::runwayText(1e300));
    EXPECT_FALSE(BalanceHero::runwayText(kNaN));
    EXPECT_EQ(BalanceHero::figure(1e300), "—");

    using K = BalanceHero::Bar::Kind;
    // Heights scale to 56 for the largest finite value, so 2, 8, 4 give 14, 56, 28. The divisor is
    // at least 1: 0.5 gives 28 and no bar is marked as top. Nonzero values get no less than 12% of
    // the height, 6.72, which holds for -3 and for 1 beside 1000. Zero and NaN become 3-high
    // stubs. Infinity fills the height but leaves the top mark to the finite 5.
    const struct {
        QList<double> spark;
        QList<std::pair<qreal, K>> bars;
    } cases[] = {
        {{0, 0}, {{3, K::zero}, {3, K::zero}}},
        {{0.5, 0.25}, {{28, K::other}, {14, K::other}}},
        {{2, 8, 4}, {{14, K::other}, {56, K::top}, {28, K::other}}},
        {{-3, 1000, 1}, {{6.72, K::other}, {56, K::top}, {6.72, K::other}}},
        {{kInf, kNaN, 5}, {{56, K::other}, {3, K::zero}, {56, K::top}}},
    };
    for (const auto& c : cases) {
        const QList<BalanceHero::Bar> bars = BalanceHero::sparkBars(c.spark);
        // Must stop the test on a mismatch, because the loop indexes both lists by the same
        // position.
        ASSERT_EQ(bars.size(), c.bars.size());
        for (qsizetype i = 0; i < bars.size(); ++i) {
            // Compared with a tolerance because heights such as 6.72 come from floating-point
            // products.
            EXPECT_NEAR(bars[i].height, c.bars[i].first, 1e-9) << i;
            EXPECT_EQ(bars[i].kind, c.bars[i].second) << i;
        }
    }
}

TEST(HeatmapRules, GridKeepsTheLaterCellAndDropsStrayOnes) {
    // A cell is weekday, hour, requests, tokens, with weekdays 1 to 7 and hours 0 to 23, while the
    // grid counts days from 0: weekday 5 lands in g[4]. The later duplicate replaces the earlier,
    // so 9 requests stand, not 14. The stray cells carry 100 requests, so letting one in would
    // show up in the maximum.
    const Heatmap::Grid g = Heatmap::grid({{5, 14, 5, 50},
                                           {5, 14, 9, 90},
                                           {0, 3, 100, 0},
                                           {8, 3, 100, 0},
                                           {-1, 3, 100, 0},
                                           {2, 24, 100, 0},
                                           {2, -1, 100, 0},
                                           {1, 0, 1, 0}});
    EXPECT_EQ(g[4][14].requests, 9);
    EXPECT_EQ(g[4][14].tokens, 90);
    EXPECT_EQ(g[0][0].requests, 1);
    EXPECT_EQ(Heatmap::maximum(g), 9);
    EXPECT_EQ(Heatmap::maximum(Heatmap::grid({{3, 3, 0, 500}})), 0);  // tokens alone count for nothing
}

TEST(HeatmapRules, LevelsFiguresAndHeading) {
    // Levels are quarters of the maximum, rounded up: of 8, the value 2 is exactly one quarter and
    // gives 1, 3 gives 2, and 7 gives 4. NaN and negatives count as no activity, and infinity
    // stays at the top level.
    const struct {
        double v;
        int level;
    } levels[] = {{0, 0}, {2, 1}, {3, 2}, {6, 3}, {7, 4}, {8, 4}, {kNaN, 0}, {-1, 0}, {kInf, 4}};
    for (const auto& c : levels) EXPECT_EQ(Heatmap::level(c.v, 8), c.level) << c.v;

    // Monday and Wednesday tie for the busiest day, hours 10 and 15 for the busiest hour.
    const Heatmap::Grid tie = Heatmap::grid({{1, 10, 4, 0}, {3, 15, 4, 0}});
    // The earlier day and hour win a tie. Days are counted from 0 here, so 0 is Monday.
    EXPECT_EQ(Heatmap::busiestDay(tie), 0);
    EXPECT_EQ(Heatmap::busiestHour(tie), 10);
    EXPECT_EQ(Heatmap::weekdayShare(tie), 100);
    EXPECT_EQ(Heatmap::weekdayShare(Heatmap::grid({{6, 1, 3, 0}, {7, 1, 3, 0}})), 0);
    // Two requests on Monday and one on Saturday give 2 / 3, rounded to 67.
    EXPECT_EQ(Heatmap::weekdayShare(Heatmap::grid({{1, 1, 2, 0}, {6, 1, 1, 0}})), 67);
    EXPECT_EQ(Heatmap::weekdayShare(Heatmap::grid({{1, 1, 1, 0}, {6, 1, 7, 0}})), 13);  // 12.5 → 13
    // An infinite count leaves infinity over infinity, which is no share, so the text must be a
    // dash and not a number.
    EXPECT_EQ(Heatmap::weekdayText(Heatmap::weekdayShare(Heatmap::grid({{1, 1, kInf, 0}, {6, 1, 7, 0}}))), "—");
    EXPECT_EQ(Heatmap::cellHeading(1, 9), QStringLiteral("Вт, 09:00–10:00"));
    // The end of the last hour wraps to 00:00 instead of reading 24:00.
    EXPECT_EQ(Heatmap::cellHeading(6, 23), QStringLiteral("Вс, 23:00–00:00"));
}

TEST(StackedBarsRules, AmountsFoldUnnamedModelsAndKeepTheFirstPlaceOfADay) {
    // d1 appears twice on purpose: its rows go to the first place and the second stays empty, so
    // nothing is counted double.
    const QStringList days = {"d1", "d2", "d1"};
    const QList<UsageReport::Day> rows = {{"d1", 0, 5, 0, "a"}, {"d1", 0, 7, 0, "a"},  {"d1", 0, 3, 0, "z"},
                                          {"d2", 0, 4, 0, "y"}, {"d9", 0, 99, 0, "a"}, {"d2", 0, kNaN, 0, "a"}};
    const auto amounts = StackedBars::amounts(days, rows, {"a"});
    ASSERT_EQ(amounts.size(), 3);
    // Repeated rows of one day and model add up, 5 + 7 = 12. The unnamed z and y go to the folded
    // entry of their own days, the d9 row matches no day and is ignored, and the NaN row must not
    // turn the sum for d2 into NaN.
    EXPECT_EQ(amounts[0].value("a"), 12);
    EXPECT_EQ(amounts[0].value(kOtherModel), 3);
    EXPECT_EQ(amounts[1].value(kOtherModel), 4);
    EXPECT_EQ(amounts[1].value("a"), 0);
    EXPECT_TRUE(amounts[2].isEmpty());
    // With no model named, everything of d1 is folded: 5 + 7 + 3 = 15.
    EXPECT_EQ(StackedBars::amounts({"d1"}, rows, {})[0].value(kOtherModel), 15);
}

// Days whose rows come in another order, split in two runs, or between rows
// of an unknown day still add each row to its own day and model.
TEST(StackedBarsRules, AmountsFollowEachRowWhateverTheOrder) {
    const QStringList days = {"d1", "d2", "d3"};
    const QList<UsageReport::Day> rows = {
        {"d1", 0, 1, 0, "a"},  {"d1", 0, 2, 0, "b"}, {"d1", 0, 4, 0, "c"},    // a, b, c
        {"d2", 0, 8, 0, "c"},  {"d2", 0, 16, 0, "a"}, {"d2", 0, 32, 0, "b"},  // the order turned
        {"d9", 0, 64, 0, "a"}, {"d3", 0, 128, 0, "b"},                       // an unknown day between
        {"d1", 0, 256, 0, "b"},                                              // a day's second run
    };
    const auto amounts = StackedBars::amounts(days, rows, {"a", "b"});
    ASSERT_EQ(amounts.size(), 3);
    // The b of d1 joins its two separate runs, 2 + 256 = 258. Each token count is a different
    // power of two, so a wrong sum reveals which rows went into it.
    const struct {
        int day;
        const char* model;
        double tokens;
    } want[] = {{0, "a", 1}, {0, "b", 258}, {0, "__other", 4}, {1, "a", 16}, {1, "b", 32}, {1, "__other", 8},
                {2, "b", 128}};
    // The default of -1 makes a missing entry fail instead of passing for a zero.
    for (const auto& w : want) EXPECT_EQ(amounts[w.day].value(w.model, -1), w.tokens) << w.day << " " << w.model;
    // The row just before the one of d3 belongs to the unknown day and names a; it must not leak
    // into the day that follows.
    EXPECT_FALSE(amounts[2].contains("a"));
}

TEST(StackedBarsRules, LabelsCountBackFromTheLastDay) {
    auto labelled = [](qsizetype n) {
        QList<qsizetype> out;
        for (qsizetype i = 0; i < n; ++i)
            if (StackedBars::labelled(i, n)) out << i;
        return out;
    };
    EXPECT_EQ(labelled(7).size(), 7);
    // Thirty days use a step of 5 counted back from index 29, so the last day always has its label
    // and the uneven remainder falls at the start. Ninety days do the same with a step of 14, from
    // 89 down to 5.
    EXPECT_EQ(labelled(30), QList<qsizetype>({4, 9, 14, 19, 24, 29}));
    EXPECT_EQ(labelled(90), QList<qsizetype>({5, 19, 33, 47, 61, 75, 89}));
    // Up to ten days each one is labelled; the eleventh moves the step to 5.
    EXPECT_EQ(AreaChart::labelStep(10), 1);
    EXPECT_EQ(AreaChart::labelStep(11), 5);
    EXPECT_EQ(AreaChart::labelStep(32), 14);
}

TEST(DonutRules, SegmentsPercentagesAndNames) {
    const QList<Donut::Row> rows = {{"a", 3}, {"z", 0}, {"b", 1}};
    const QList<Donut::Segment> segs = Donut::segments(rows, 4);
    // The zero row takes no segment. The others follow one another as fractions of the total: 3 of
    // 4 ends at 0.75, where the next begins, and the last closes the ring at 1.
    ASSERT_EQ(segs.size(), 2);
    EXPECT_EQ(segs[0].from, 0);
    EXPECT_EQ(segs[0].to, 0.75);
    EXPECT_EQ(segs[1].from, 0.75);
    EXPECT_EQ(segs[1].to, 1);
    // A share above zero but under one percent is not rounded down to 0%, which is kept for a real
    // zero. A total of zero or a NaN value has no percentage and gives a dash.
    const struct {
        double v, total;
        const char* text;
    } pcts[] = {{0.2, 100, "<1%"}, {0, 100, "0%"}, {12.5, 100, "13%"}, {99.6, 100, "100%"}, {1, 1, "100%"},
                {1, 0, "—"},      {kNaN, 5, "—"}};
    for (const auto& c : pcts) EXPECT_EQ(Donut::percent(c.v, c.total), c.text);
    EXPECT_EQ(Donut::displayName(kOtherModel), "Другие");
    EXPECT_EQ(Donut::displayName("sketchworks-free"), "Sketchworks");
    EXPECT_EQ(Donut::displayName("gpt-5.5"), "gpt-5.5");
    // Large amounts are rounded to whole tokens and small ones keep one decimal.
    EXPECT_EQ(Donut::helpText(1234.56), Fmt::nf(1235, 0) + " токенов");
    EXPECT_EQ(Donut::helpText(12.34), Fmt::nf(12.3, 1) + " токенов");
}

TEST(ModelBarsRules, SharesAndTableCells) {
    // With every value below 1 the shares are measured against 1, not against the largest, so 0.5
    // fills half the track instead of all of it.
    const QList<ModelBars::Row> small = {{"a", 0.2}, {"b", 0.5}};
    EXPECT_DOUBLE_EQ(ModelBars::share(0.2, small), 0.2);
    EXPECT_DOUBLE_EQ(ModelBars::share(0.5, small), 0.5);
    // The largest real value, 40, sets the full length, and the NaN row does not disturb it. Zero
    // and NaN still get a sliver of 0.015.
    const QList<ModelBars::Row> rows = {{"a", 40}, {"b", 0}, {"c", kNaN}};
    EXPECT_DOUBLE_EQ(ModelBars::share(40, rows), 1);
    EXPECT_DOUBLE_EQ(ModelBars::share(0, rows), 0.015);
    EXPECT_DOUBLE_EQ(ModelBars::share(kNaN, rows), 0.015);
    EXPECT_EQ(ByModelTable::charged(100.4), Fmt::nf(100, 0));
    EXPECT_EQ(ByModelTable::charged(12.34), Fmt::nf(12.3, 1));
    EXPECT_EQ(ByModelTable::charged(1e308), "—");  // not its bound, 9 000 000 000 000 000
    EXPECT_EQ(ByModelTable::charged(kNaN), "—");
    EXPECT_EQ(ByModelTable::cells({"m", 1234, 15000, 999, 5}),
              QStringList({Fmt::nf(1234, 0), Fmt::tok(15000), Fmt::tok(999), Fmt::nf(5, 1)}));
}

TEST(TipPlacement, FlipsPastTheMiddleAndKeepsItsCentreOffTheEdges) {
    const QSizeF tip(150, 60);
    // The card stands 12 to the side of the pointer, its middle at the pointer's height: at
    // 100,100 that is x 112 and y 100 - 30 = 70. Flipped, x is 101 - 12 - 150 = -61. Near the
    // bottom the middle is held at 200 - 36 = 164, so the top is 134. In an area 60 high the two
    // limits cross, and the upper one wins.
    const struct {
        QPointF at;
        QSizeF area;
        QPointF topLeft;
    } cases[] = {
        {{100, 100}, {200, 200}, {112, 70}},  // exactly in the middle: to the right
        {{101, 100}, {200, 200}, {-61, 70}},  // past it: to the left, may leave the chart
        {{10, 5}, {200, 200}, {22, 6}},       // centre held 36 from the top
        {{10, 195}, {200, 200}, {22, 134}},   // and from the bottom
        {{10, 50}, {200, 60}, {22, 6}},       // a low chart: always 36
    };
    for (const auto& c : cases) EXPECT_EQ(Tip::place(c.at, c.area, tip), c.topLeft) << c.at.x() << "," << c.at.y();
}

TEST(TipPlacement, TakesAtLeastItsMinimumWidthAndGrowsForLongLines) {
    EXPECT_EQ(Tip::size({TipLine::head("x")}).width(), Tip::kMinWidth);
    // Sixty wide letters force the card past its minimum; only a lower bound is checked because
    // the exact width depends on the font.
    const QSizeF wide = Tip::size({TipLine::head("x"), TipLine::row(Qt::red, QString(60, QChar('w')), "1")});
    EXPECT_GT(wide.width(), 300);
}
