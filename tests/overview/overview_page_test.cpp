// The overview page as the user meets it: loads through the service double,
// period and metric chips, failures, hover tooltips, its buttons, the layout
// at each width, and pictures of it in both themes.
#include <QAbstractScrollArea>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>

#include "account/history_page.h"
#include "design/btn.h"
#include "design/capsule_button.h"
#include "design/empty_line.h"
#include "design/menus.h"
#include "design/paint_log.h"
#include "design/pill.h"
#include "design/request_table.h"
#include "overview/area_chart.h"
#include "overview/balance_hero.h"
#include "overview/chart_tip.h"
#include "overview/donut.h"
#include "overview/heatmap.h"
#include "overview/kpi.h"
#include "overview/model_bars.h"
#include "overview/stacked_bars.h"
#include "overview/viz.h"
#include "service/fmt.h"
#include "overview_fixture.h"
#include "support/seen_texts.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

QByteArray usagePath(int days) {
    return UsageReport::path(days, UsageReport::localOffsetSeconds()).toUtf8();
}

// Our painted views carry no meta-object of their own, so they are told
// apart by their C++ type.
template <class W>
W* find(const OverviewPage& p) {
    if (!p.body()) return nullptr;
    for (QWidget* w : p.body()->findChildren<QWidget*>())
        if (auto* hit = dynamic_cast<W*>(w)) return hit;
    return nullptr;
}

CapsuleButton* buttonTitled(const OverviewPage& p, const QString& text) {
    for (CapsuleButton* b : p.body()->findChildren<CapsuleButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// What a request table paints, as one list of texts per row: first the
// header's (none in the two-line form), then each request's, each list in
// the order of its texts so that two tables of different widths compare.
QList<QStringList> paintedRows(RequestTable* table) {
    const PaintLogGuard paintLogBack;
    PaintLog::setOn(true);
    PaintLog::takeTexts();
    table->grab();
    const QList<PaintLog::Text> texts = PaintLog::takeTexts();
    PaintLog::setOn(false);
    QList<QStringList> rows(table->readerRowCount() + 1);
    for (const PaintLog::Text& t : texts) {
        if (t.widget != table) continue;
        int row = 0;
        for (int i = 0; i < table->readerRowCount(); ++i)
            if (QRectF(table->readerRowRect(i)).contains(t.ink.center())) row = i + 1;
        rows[row] << t.text;
    }
    for (QStringList& r : rows) r.sort();
    return rows;
}

}  // namespace

class OverviewPageTest : public OverviewFixture {};

TEST_F(OverviewPageTest, LoadsTheBalanceThenTheReportOfThirtyDays) {
    OverviewPage& p = open();
    ASSERT_EQ(p.state(), OverviewPage::State::loaded);
    const QList<RecordedRequest> usage = svc.requestsTo("GET", "/api/usage");
    ASSERT_EQ(usage.size(), 1);
    EXPECT_EQ(usage[0].path, usagePath(30));
    // The balance is refreshed first, so the card shows the current one.
    ASSERT_GE(svc.requests().size(), 2);
    EXPECT_EQ(svc.requests()[svc.requests().size() - 2].pathOnly(), "/api/account");
    EXPECT_EQ(p.report()->byDay.size(), 30);
    EXPECT_TRUE(find<BalanceHero>(p));
    EXPECT_EQ(p.tiles().size(), 4);
}

TEST_F(OverviewPageTest, APeriodChipLoadsItsWindowAndTheSameChipLoadsNothing) {
    OverviewPage& p = open(1180, 2600);
    click(p.periodChips()->pills()[0]);
    EXPECT_EQ(p.days(), 7);
    ASSERT_TRUE(waitUntil([&] { return p.state() == OverviewPage::State::loaded; }));
    settle();
    EXPECT_EQ(svc.requestsTo("GET", "/api/usage").last().path, usagePath(7));
    EXPECT_EQ(p.report()->byDay.size(), 7);
    const qsizetype before = svc.requestsTo("GET", "/api/usage").size();
    click(p.periodChips()->pills()[0]);
    settle();
    EXPECT_EQ(p.state(), OverviewPage::State::loaded);
    EXPECT_EQ(svc.requestsTo("GET", "/api/usage").size(), before);
}

// A slow reply of a period the user left behind never replaces the newer one.
TEST_F(OverviewPageTest, AStaleReplyIsDropped) {
    svc.on("GET", "/api/usage", [](const RecordedRequest& r) {
        Answer a = usageAnswer(r.path);
        if (r.path.contains("days=30")) a.headDelayMs = 500;
        return a;
    });
    OverviewPage& p = open(1180, 900, false);
    ASSERT_TRUE(svc.waitForRequests(2));  // account, then the 30-day report
    p.setDays(90);
    ASSERT_TRUE(waitUntil([&] { return p.state() == OverviewPage::State::loaded; }));
    EXPECT_EQ(p.report()->byDay.size(), 90);
    QTest::qWait(700);
    EXPECT_EQ(p.report()->byDay.size(), 90);
    EXPECT_EQ(p.days(), 90);
}

TEST_F(OverviewPageTest, AFailureShowsItsTextAndRetryLoadsAgain) {
    svc.on("GET", "/api/usage", Answer::json(503, R"({"error": "unavailable"})"));
    OverviewPage& p = open(1180, 900);
    ASSERT_EQ(p.state(), OverviewPage::State::failed);
    EXPECT_FALSE(p.report());
    auto* label = p.body()->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Ошибка: ")));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_FALSE(p.periodChips());

    svc.on("GET", "/api/usage", [](const RecordedRequest& r) { return usageAnswer(r.path); });
    Btn* retry = p.body()->findChild<Btn*>();
    ASSERT_TRUE(retry);
    click(retry);
    ASSERT_TRUE(waitUntil([&] { return p.state() == OverviewPage::State::loaded; }));
    EXPECT_EQ(svc.requestsTo("GET", "/api/usage").size(), 2);
}

// A body that is not the report's JSON object is a failed load, with its
// retry; so is a number beyond what the JSON reader takes.
TEST_F(OverviewPageTest, AReplyThatIsNotAnObjectFailsWithItsRetry) {
    for (const QByteArray body : {QByteArray("not json"), QByteArray("[1, 2]"), QByteArray(R"({"by_day": [)"),
                                  QByteArray(R"({"runway_days": 1e309})")}) {
        SCOPED_TRACE(body.toStdString());
        svc.on("GET", "/api/usage", Answer::json(200, body));
        OverviewPage& p = open(900, 900);
        ASSERT_EQ(p.state(), OverviewPage::State::failed);
        Btn* retry = p.body()->findChild<Btn*>();
        ASSERT_TRUE(retry);
        EXPECT_EQ(retry->title(), QStringLiteral("Повторить"));
        window.reset();
    }
}

// Figures that are not numbers, infinite or far out of range are shown as
// "—" wherever the page writes a figure, never as "nan", "inf" or "∞".
TEST_F(OverviewPageTest, FiguresThatCannotBeShownAreDashes) {
    svc.on("GET", "/api/usage", Answer::json(200, R"({
        "period": {"requests": "nan", "tokens": "inf", "spent": 1e308},
        "previous": {"requests": 0, "tokens": "-inf", "spent": 1e-300},
        "runway_days": 1e300,
        "by_model": [{"model": "a", "spent": "nan", "requests": 1e308},
                     {"model": "b", "spent": "1e309", "requests": "-inf"}, 7],
        "by_day": [{"date": "x", "tokens": "inf"}],
        "by_day_model": [{"date": "x", "model": "a", "tokens": 1e308}],
        "heat": [{"dow": 1e300, "hour": 3, "requests": 5}, {"dow": 2, "hour": 3, "requests": "inf"}],
        "recent": [{"time": 5, "charged": "nan", "duration_ms": 1e308, "input_tokens": "1e309"}, null]})"));
    OverviewPage& p = open(900, 2600);
    ASSERT_EQ(p.state(), OverviewPage::State::loaded);
    const UsageReport& report = *p.report();

    QStringList shown;
    for (Kpi* k : p.tiles()) shown << k->value() << k->shownDelta().change;
    ASSERT_TRUE(find<ModelBars>(p));
    shown << find<ModelBars>(p)->values();
    ASSERT_TRUE(find<Donut>(p));
    shown << find<Donut>(p)->holeTexts().first << find<Donut>(p)->holeTexts().second;
    for (const UsageReport::ByModel& row : report.byModel) {
        shown << ByModelTable::cells(row);
        shown << Donut::percent(row.spent, find<Donut>(p)->total());
    }
    for (const HistoryItem& item : report.recent)
        shown << RequestTable::wideCells(item) << RequestTable::narrowDetails(item) << RequestTable::narrowCharge(item);
    shown << BalanceHero::runwayText(report.runway).value_or(QString());
    shown << Heatmap::weekdayText(Heatmap::weekdayShare(Heatmap::grid(report.heat)));

    static const QRegularExpression raw(QStringLiteral("nan|inf|∞|\\d(?:\\D?\\d){15}"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (const QString& t : shown) EXPECT_FALSE(raw.match(t).hasMatch()) << t.toStdString();
    // The requests tile and its comparison, the spent tile, and the bar of "a".
    ASSERT_EQ(p.tiles().size(), 4);
    EXPECT_EQ(p.tiles()[0]->value(), "—");
    EXPECT_EQ(p.tiles()[0]->shownDelta().change, "—");
    EXPECT_EQ(p.tiles()[1]->shownDelta().change, "—");
    EXPECT_EQ(p.tiles()[2]->value(), "—");
    EXPECT_TRUE(find<ModelBars>(p)->values().contains("—"));
    EXPECT_FALSE(BalanceHero::runwayText(report.runway));  // the runway line is left out
    EXPECT_FALSE(p.grab().toImage().isNull());
}

TEST_F(OverviewPageTest, NoModelsShowNoTableAndEmptyCharts) {
    svc.on("GET", "/api/usage", Answer::json(200, R"({"by_day": [], "heat": []})"));
    OverviewPage& p = open(1180, 2600);
    ASSERT_EQ(p.state(), OverviewPage::State::loaded);
    EXPECT_FALSE(find<ByModelTable>(p));
    EXPECT_TRUE(find<Heatmap>(p)->empty());
    EXPECT_TRUE(find<StackedBars>(p)->empty());
    EXPECT_TRUE(find<Donut>(p)->empty());
    EXPECT_TRUE(find<ModelBars>(p)->empty());
    EXPECT_TRUE(p.areaChart()->empty());
    for (Kpi* k : p.tiles()) EXPECT_EQ(k->shownDelta().change, " ");
}

TEST_F(OverviewPageTest, HeatmapCellGrowsAndShowsItsTooltipUnderThePointer) {
    OverviewPage& p = open(1180, 2600);
    auto* grid = find<HeatGrid>(p);
    ASSERT_TRUE(grid);
    // Tuesday at 09:00.
    const QRectF cell(HeatGrid::kLabel + HeatGrid::kGap + 9 * (grid->cellWidth() + HeatGrid::kGap),
                      1 * (HeatGrid::kCellH + HeatGrid::kGap), grid->cellWidth(), HeatGrid::kCellH);
    hover(grid, cell.center());
    ASSERT_TRUE(grid->hovered());
    EXPECT_EQ(*grid->hovered(), std::make_pair(1, 9));
    TipLayer* tip = TipLayer::of(grid);
    ASSERT_TRUE(tip && tip->showing());
    EXPECT_EQ(tip->lines().first().label, QStringLiteral("Вт, 09:00–10:00"));
    EXPECT_EQ(tip->lines().size(), 3);
    // Over the row labels no cell is hovered and no tooltip shows.
    hover(grid, QPointF(10, cell.center().y()));
    EXPECT_FALSE(grid->hovered());
    EXPECT_FALSE(tip->showing());
    hover(grid, cell.center());
    hoverAway();
    EXPECT_FALSE(grid->point());
    EXPECT_FALSE(tip->showing());
}

TEST_F(OverviewPageTest, StackedBarsTooltipListsTheDayAndFollowsOntoItself) {
    OverviewPage& p = open(1180, 2600);
    auto* bars = find<StackedBars>(p);
    ASSERT_TRUE(bars && !bars->empty());
    const int last = int(bars->dayAmounts().size()) - 1;
    const QPointF at(44 + (last + 0.5) * bars->slot(), bars->height() / 2.0);
    hover(bars, at);
    ASSERT_EQ(bars->hoveredDay(), last);
    TipLayer* tip = TipLayer::of(bars);
    ASSERT_TRUE(tip && tip->showing());
    EXPECT_EQ(tip->lines().first().label, shortDate(p.report()->byDay.last().date));
    // The last day of the demo has all five models: five rows and a total.
    EXPECT_EQ(tip->lines().size(), 7);
    EXPECT_EQ(tip->lines().last().label, QStringLiteral("Всего"));
    // The tooltip stands to the left of a pointer in the right half, and
    // moving onto it keeps the hover: the card takes no input.
    const QRectF card = tip->card();
    EXPECT_NEAR(card.right(), inWindow(bars, at).x() - Tip::kOffset, 1.5);
    const QPoint onCard = card.center().toPoint();
    QTest::mouseMove(window->windowHandle(), onCard);
    settle();
    EXPECT_TRUE(tip->showing());
    EXPECT_TRUE(bars->hoveredDay());
    // Left of the plot still selects the first day.
    hover(bars, QPointF(5, 20));
    EXPECT_EQ(bars->hoveredDay(), 0);
    hoverAway();
    EXPECT_FALSE(bars->hoveredDay());
}

TEST_F(OverviewPageTest, MetricChipRedrawsThePerDayChartAndLoadsNothing) {
    OverviewPage& p = open(1180, 2600);
    const qsizetype before = svc.requests().size();
    AreaChart* area = p.areaChart();
    click(p.metricChips()->pills()[1]);
    EXPECT_EQ(p.metric(), OverviewPage::kRequests);
    EXPECT_EQ(p.areaChart(), area);  // the same chart, redrawn
    ChartTitle* title = nullptr;
    for (QWidget* w : area->parentWidget()->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<ChartTitle*>(w)) title = t;
    ASSERT_TRUE(title);
    EXPECT_EQ(title->title(), QStringLiteral("Запросы по дням"));
    EXPECT_EQ(svc.requests().size(), before);
    hover(area, QPointF(area->width() - 2, area->height() / 2.0));
    EXPECT_EQ(area->hoveredDay(), 29);
    TipLayer* tip = TipLayer::of(area);
    ASSERT_TRUE(tip && tip->showing());
    EXPECT_EQ(tip->lines()[1].label, QStringLiteral("Запросы"));
    EXPECT_EQ(tip->lines()[1].value, Fmt::nf(double(roundWhole(p.report()->byDay.last().requests)), 0));
}

TEST_F(OverviewPageTest, DonutHighlightsTheArcAndTheLegendRowUnderThePointer) {
    OverviewPage& p = open(1180, 2600);
    auto* donut = find<Donut>(p);
    ASSERT_TRUE(donut && !donut->empty());
    const QRectF ring = donut->ringRect();
    // Straight above the centre, inside the band: the first segment.
    hover(donut, ring.center() - QPointF(0, 45));
    ASSERT_TRUE(donut->hover());
    EXPECT_EQ(*donut->hover(), QStringLiteral("claude-sonnet-5-5"));
    EXPECT_EQ(donut->holeTexts().second, QStringLiteral("claude-sonnet-5-5"));
    hover(donut, ring.center());  // the hole
    EXPECT_FALSE(donut->hover());
    EXPECT_EQ(donut->holeTexts().second, QStringLiteral("Списано"));
    hover(donut, donut->legendRow(2).center());
    EXPECT_EQ(donut->hover(), QStringLiteral("deepseek-flash"));
    hover(donut, donut->legendRow(3).center());
    EXPECT_EQ(donut->hover(), QStringLiteral("gpt-5.5"));
}

TEST_F(OverviewPageTest, ButtonsOpenTheHistoryAndTheTopUpSheet) {
    OverviewPage& p = open(1180, 2600);
    ASSERT_TRUE(p.tiles()[0]->viewAll()->isVisible());
    click(p.tiles()[0]->viewAll());
    EXPECT_EQ(store->page(), Page::history);

    store->setPage(Page::overview);
    click(find<BalanceHero>(p)->topUp());
    EXPECT_TRUE(store->showTopUp());

    store->setPage(Page::overview);
    CapsuleButton* history = buttonTitled(p, QStringLiteral("Вся история →"));
    ASSERT_TRUE(history);
    click(history);
    EXPECT_EQ(store->page(), Page::history);

    // The keyboard reaches them too.
    store->setPage(Page::overview);
    history->setFocus();
    QTest::keyClick(history, Qt::Key_Return);
    EXPECT_EQ(store->page(), Page::history);
}

TEST_F(OverviewPageTest, LayoutFollowsTheWindowWidth) {
    OverviewPage& p = open(1023, 2600);
    const struct {
        int width;
        bool wide;
        int tileRows;
        bool viewAll;
        qreal padding;
    } cases[] = {
        {1023, false, 2, true, 20}, {1024, true, 2, true, 20}, {1280, true, 1, true, 20},
        {1279, true, 2, true, 20},  {640, false, 2, true, 20}, {639, false, 2, false, 16},
        // Two side by side would break "Использовано" in half: one under another.
        {400, false, 4, false, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        resize(c.width);
        for (Cols* r : p.rows()) EXPECT_EQ(r->wide(), c.wide);
        QSet<int> tops;
        for (Kpi* k : p.tiles()) tops.insert(k->mapTo(&p, QPoint()).y());
        EXPECT_EQ(tops.size(), c.tileRows);
        for (Kpi* k : p.tiles()) {
            EXPECT_EQ(k->viewAll()->isVisible(), c.viewAll);
            EXPECT_EQ(k->padding(), c.padding);
        }
    }
}

// The overview's recent requests are the history's table: the same request
// reads the same on both pages (date, figures, cache read, duration) and
// takes the same form at each width.
TEST_F(OverviewPageTest, ARecentRequestReadsAsOnTheHistoryPage) {
    const QJsonArray rows{
        QJsonObject{{"time", "2026-12-16T11:49:28Z"},
                    {"model", "claude-sonnet-4-5"},
                    {"input_tokens", 2000},
                    {"output_tokens", 350},
                    {"cache_read", 0},
                    {"charged", 12.34},
                    {"duration_ms", 1234}},
        QJsonObject{{"time", "2026-12-16T10:02:11Z"},
                    {"model", "openai/gpt-image-1"},
                    {"input_tokens", "1500"},
                    {"cache_read", 900},
                    {"charged", 150.5}},
        QJsonObject{},
    };
    svc.on("GET", "/api/usage", Answer::json(200, QJsonObject{{"recent", rows}}));
    svc.on("GET", "/api/history", Answer::json(200, QJsonObject{{"items", rows}, {"total", int(rows.size())}}));
    for (int width : {1180, 900, 600, 400}) {
        SCOPED_TRACE(width);
        OverviewPage& p = open(width, 2600);
        ASSERT_EQ(p.state(), OverviewPage::State::loaded);
        RequestTable* ours = find<RequestTable>(p);
        ASSERT_TRUE(ours);

        QWidget root;
        Menus menus;
        root.resize(width, 2600);
        Breakpoints::set(&root, width);
        auto* col = new QVBoxLayout(&root);
        col->setContentsMargins(0, 0, 0, 0);
        auto* history = new HistoryPage(*store, menus, &root);
        col->addWidget(history);
        root.show();
        ASSERT_TRUE(waitUntil([&] { return history->items().has_value() && !history->loading(); }));
        settle();
        RequestTable* theirs = history->table();

        EXPECT_EQ(ours->layout(), theirs->layout());
        EXPECT_EQ(ours->layout(), width < 768 ? RequestTable::Layout::narrow : RequestTable::Layout::wide);
        ASSERT_EQ(ours->readerRowCount(), 3);
        ASSERT_EQ(theirs->readerRowCount(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ours->readerRowText(i), theirs->readerRowText(i));
        const QList<QStringList> painted = paintedRows(ours);
        EXPECT_EQ(painted, paintedRows(theirs));
        ASSERT_EQ(painted.size(), 4);
        EXPECT_EQ(painted[0].isEmpty(), width < 768);  // the grid's header
        EXPECT_TRUE(painted[2].contains(QStringLiteral("Sketchworks · openai/gpt-image-1")));
        EXPECT_TRUE(painted[2].contains(width < 768 ? QStringLiteral("−151") : QStringLiteral("151")));
    }
    // The newest request as both read it, the cache read and the duration
    // with its point included.
    OverviewPage& p = open(1180, 2600);
    const QString newest = find<RequestTable>(p)->readerRowText(0);
    EXPECT_TRUE(newest.contains(QStringLiteral("Кэш (чтение)"))) << qPrintable(newest);
    EXPECT_TRUE(newest.contains(QStringLiteral("1.2 с"))) << qPrintable(newest);
    EXPECT_TRUE(newest.contains(Fmt::stamp(QStringLiteral("2026-12-16T11:49:28Z")))) << qPrintable(newest);
}

// A model id or a time of the report is shown as another party's words are:
// an override in the service's id never reverses a name in the legend, the
// charts, the table by model, a chart's tip or the recent requests, and the
// id reads as its letters.
TEST_F(OverviewPageTest, IdsAndTimesOfTheReportNeverSteerTheirDrawing) {
    const QString evil = QString::fromUtf8("\u202eevil-model");
    QJsonObject report = QJsonDocument::fromJson(usageAnswer(usagePath(30)).body).object();
    const QString first = report["by_model"].toArray().first().toObject()["model"].toString();
    for (const char* list : {"by_model", "by_day_model", "recent"}) {
        QJsonArray rows = report[list].toArray();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QJsonObject row = rows[i].toObject();
            if (row["model"].toString() == first) row["model"] = evil;
            if (QLatin1String(list) == QLatin1String("recent")) row["time"] = QString::fromUtf8("\u202e2026 вчера");
            rows[i] = row;
        }
        report[list] = rows;
    }
    svc.on("GET", "/api/usage", Answer::json(200, report));
    OverviewPage& p = open(1180, 2600);
    ASSERT_EQ(p.state(), OverviewPage::State::loaded);
    const QList<SeenTexts::Seen> seen = SeenTexts::paintedIn(window.get(), p.body());
    for (const QString& f : SeenTexts::steered(seen)) ADD_FAILURE() << f.toStdString();
    EXPECT_FALSE(SeenTexts::named(seen, "evil-model").isEmpty());
    EXPECT_FALSE(SeenTexts::named(seen, QString::fromUtf8("2026 вчера")).isEmpty());

    auto* bars = find<StackedBars>(p);
    ASSERT_TRUE(bars && !bars->empty());
    hover(bars, QPointF(44 + (bars->dayAmounts().size() - 0.5) * bars->slot(), bars->height() / 2.0));
    TipLayer* tip = TipLayer::of(bars);
    ASSERT_TRUE(tip && tip->showing());
    QStringList labels;
    for (const TipLine& l : tip->lines()) labels << l.label;
    EXPECT_TRUE(labels.contains("evil-model")) << labels.join(", ").toStdString();
    hoverAway();
}
