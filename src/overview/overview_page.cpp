/*
 * Loads the usage report for the chosen period and shows a spinner, an error card or the full set
 * of cards. A new period or a retry goes through reload() to load(), which shows the spinner,
 * waits for the balance and the report, and hands the outcome to showState() to swap the block in
 * the scroll area. content() builds the cards and leaves pointers to some of them, through which
 * applyMetric(), arrange() and account changes update the block in place. A change of metric
 * therefore needs no new request.
 */
#include "overview/overview_page.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "design/a11y.h"
#include "design/box_card.h"
#include "design/breakpoints.h"
#include "design/btn.h"
#include "design/capsule_button.h"
#include "design/cols.h"
#include "design/fonts.h"
#include "design/keep_place.h"
#include "design/page_scroll.h"
#include "design/height_follower.h"
#include "design/plain_label.h"
#include "design/pill.h"
#include "design/request_table.h"
#include "design/segmented.h"
#include "design/spinner.h"
#include "overview/area_chart.h"
#include "overview/balance_hero.h"
#include "overview/chart_legend.h"
#include "overview/chart_tip.h"
#include "overview/donut.h"
#include "overview/heatmap.h"
#include "overview/kpi.h"
#include "overview/model_bars.h"
#include "overview/overview_header.h"
#include "overview/stacked_bars.h"
#include "overview/usage_aggregation.h"
#include "overview/viz.h"
#include "service/api.h"
#include "service/fmt.h"
#include "service/translation.h"

namespace tavlen {

namespace {

constexpr qreal kRowGap = 14;

BoxCard* card(qreal padding, QWidget* parent) {
    auto* c = new BoxCard(padding, parent);
    return c;
}

QString requestsText(double v) {
    return wholeFigure(v);
}

}  // namespace

OverviewPage::OverviewPage(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    scroll_ = new PageScroll(this);
    col->addWidget(scroll_);
    setAccessibleName(L("Overview"));
    connect(&store_, &Store::accountChanged, this, [this] {
        // These pointers are null while the spinner or an error stands. Skipping them loses
        // nothing, as the next content() reads the account afresh.
        if (hero_) {
            const std::optional<Account>& a = store_.account();
            hero_->setBalance(a && a->balance ? *a->balance : 0);
        }
        // An empty report is enough here, since just the greeting name is taken; the rule for that
        // name stays in UsageAggregation.
        if (header_ && report_)
            header_->setName(UsageAggregation::make(UsageReport(), {}, store_.account()).greetingName);
    });
    reload();
}

OverviewPage::State OverviewPage::state() const {
    if (error_) return State::failed;
    return report_ ? State::loaded : State::loading;
}

void OverviewPage::reload() {
    // load() does not clear an old error itself, and with one left showState() would show the
    // error card instead of the spinner.
    error_.reset();
    load();
}

void OverviewPage::setDays(int days) {
    if (days == days_) return;
    days_ = days;
    reload();
}

void OverviewPage::setMetric(const QString& metric) {
    if (metric == metric_) return;
    metric_ = metric;
    applyMetric();
}

// Each call takes a new number, and after a wait it goes on only if that number is still the
// latest. If 30 days are chosen while the answer for 7 is under way, the older call finds the
// number changed and leaves without touching the page. The period is put into the path before the
// first wait, so it belongs to this call.
QCoro::Task<void> OverviewPage::load() {
    const quint64 generation = ++generation_;
    report_.reset();
    showState();
    // The page can be destroyed during a wait, so after one its members may be touched only once
    // self has been checked.
    QPointer<OverviewPage> self(this);
    QPointer<Store> store(&store_);
    const QString path = UsageReport::path(days_, UsageReport::localOffsetSeconds());
    co_await store->refreshBalance();
    if (!self || self->generation_ != generation) co_return;
    std::optional<QString> failure;
    std::optional<UsageReport> report;
    try {
        const API::Raw raw = co_await API::shared().load(path);
        report = UsageReport(raw.json);
    } catch (const APIError& e) {
        failure = e.errorDescription();
    } catch (const ServerMessage& e) {
        failure = e.errorDescription();
    } catch (...) {
        // Whatever else is thrown, by the request or while the report is read, becomes a network
        // error, so the wait still ends in a card with Retry.
        failure = APIError::network().errorDescription();
    }
    // A newer load, or a page that is gone, wants nothing of this answer.
    if (!self || self->generation_ != generation) co_return;
    self->report_ = report;
    self->error_ = failure;
    if (failure) self->report_.reset();
    self->showState();
}

void OverviewPage::showState() {
    // The keyboard's place in the block that goes (a period chosen by keys)
    // is found again by its key in the block that comes; while the spinner
    // stands in, the spinner's card holds it. The old block hides only after
    // that, so the focus never falls to the window's first control and a
    // reader hears nothing in between.
    const QWidget* f = QApplication::focusWidget();
    // isAncestorOf() does not count the widget itself, so a spinner card that holds the focus
    // needs its own test.
    const bool held = f && ((body_ && body_->isAncestorOf(f)) || (holder_ && f == holder_));
    // Focus on the holder has no place of its own to record, so the key saved from the earlier
    // block stays. Choosing 30 days by keys saves period:30, the spinner card holds the focus, and
    // the chip with that key gets it when the report arrives.
    if (held && f != holder_) placeKey_ = KeepPlace::keyOf(f);
    // Focus that has moved outside the block is left there, and a stale key must not pull it back.
    if (!held) placeKey_.clear();
    QPointer<QWidget> old = body_.data();
    // These point into the block that is about to go. They are cleared before the new one is
    // built, as other methods take a null pointer to mean that the part is absent.
    body_ = nullptr;
    periodChips_ = metricChips_ = nullptr;
    area_ = nullptr;
    areaTitle_ = nullptr;
    hero_ = nullptr;
    header_ = nullptr;
    tilesBox_ = nullptr;
    table_ = nullptr;
    recent_ = nullptr;
    kpis_.clear();
    cols_.clear();
    arrangedFor_ = -1;

    QWidget* retryButton = nullptr;
    if (error_) {
        auto* c = card(20, nullptr);
        c->column()->setSpacing(14);
        auto* why = new PlainLabel(L("Error") + QStringLiteral(": ") + *error_, Font::inter(14), T::fg, true, c);
        why->setOutsideWords();
        c->addWidget(why);
        auto* retry = new Btn(L("Retry"), BtnKind::outline, c);
        retry->setSmall(true);
        retry->setAction([this] { reload(); });
        c->column()->addWidget(retry, 0, Qt::AlignLeft);
        retryButton = retry;
        body_ = c;
    } else if (report_) {
        body_ = content(*report_);
    } else {
        auto* c = card(20, nullptr);
        A11y::mark(c, QAccessible::Animation, L("Loading"));
        c->addWidget(new Spinner(c));
        body_ = c;
    }
    scroll_->addWidget(body_);
    body_->show();
    // The tiles have no parent until arrange() puts them into rows, so it must follow content().
    arrange();
    holder_ = nullptr;
    if (held) {
        // The key is tried first, then Retry in the error card; otherwise the new block itself
        // takes the focus and is remembered as its holder.
        if (!placeKey_.isEmpty() && KeepPlace::focusKeyed(body_, placeKey_, Qt::OtherFocusReason)) {
            placeKey_.clear();
        } else if (retryButton) {
            retryButton->setFocus(Qt::OtherFocusReason);
        } else {
            holder_ = body_.data();
            body_->setFocus(Qt::OtherFocusReason);
        }
    }
    if (old) {
        // It may hold the control whose click started this render: it goes
        // after the click has returned.
        old->hide();
        old->deleteLater();
    }
}

QWidget* OverviewPage::content(const UsageReport& report) {
    const qreal bw = Breakpoints::of(this).width;
    keys_ = windowDays(days_);
    const UsageAggregation agg = UsageAggregation::make(report, keys_, store_.account());
    series_ = agg.series;
    // The functions handed to the charts carry their own copy of the aggregation, because the
    // local one ends with this method while the charts go on.
    auto colorOf = [agg](const QString& m) { return agg.colorOf(m); };

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(kRowGap));

    // 1. Greeting and period chips.
    QList<Seg::Option> periods;
    for (int d : {7, 30, 90}) periods.append({d, QString::number(d) + L("d")});
    periodChips_ = new Seg(periods, days_, false);
    periodChips_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    periodChips_->onChange([this](const QVariant& v) { setDays(v.toInt()); });
    for (int i = 0; i < periodChips_->pills().size() && i < periods.size(); ++i)
        KeepPlace::key(periodChips_->pills()[i], QStringLiteral("period:") + periods[i].value.toString());
    header_ = new OverviewHeader(agg.greetingName, periodChips_, body);
    col->addWidget(header_);

    // 2. Balance beside the activity by hour.
    auto* row2 = new Cols(bw >= Breakpoints::large, {1, 2}, body);
    const std::optional<Account>& account = store_.account();
    hero_ = new BalanceHero(account && account->balance ? *account->balance : 0, report.runway, agg.spark,
                            [this] { store_.setShowTopUp(true); });
    row2->addWidget(hero_);
    auto* heatCard = card(20, nullptr);
    heatCard->addWidget(new ChartTitle(L("Activity by hour")));
    heatCard->addWidget(new Heatmap(report.heat));
    heatCard->column()->addStretch(1);
    row2->addWidget(heatCard);
    col->addWidget(row2);
    cols_.append(row2);

    // 3. Tokens by day beside the spend by model.
    auto* row3 = new Cols(bw >= Breakpoints::large, {1.55, 1}, body);
    auto* barsCard = card(16, nullptr);
    barsCard->addWidget(new ChartTitle(L("Tokens by day")));
    QList<ChartLegend::Item> legend;
    for (const auto& r : agg.spendRows)
        legend.append({agg.colorOf(r.model), 1, r.model == kOtherModel ? L("Other") : r.model});
    barsCard->addWidget(new ChartLegend(legend, ChartLegend::Look{}));
    QList<UsageReport::Day> rows;
    // Without figures per day and model, the day totals are put under one model, the first kept
    // one or else kOtherModel, so the chart gets rows of the same form either way.
    if (report.byDayModel) {
        rows = *report.byDayModel;
    } else {
        const QString first = agg.kept.isEmpty() ? kOtherModel : agg.kept.first();
        rows = report.byDay;
        for (auto& r : rows) r.model = first;
    }
    barsCard->addWidget(new StackedBars(keys_, rows, agg.kept, colorOf));
    barsCard->column()->addStretch(1);
    row3->addWidget(barsCard);
    auto* donutCard = card(16, nullptr);
    donutCard->addWidget(new ChartTitle(L("Spend by model")));
    donutCard->column()->addSpacing(8);
    QList<Donut::Row> spend;
    for (const auto& r : agg.spendRows) spend.append({r.model, r.spent});
    donutCard->addWidget(new Donut(spend, colorOf));
    donutCard->column()->addStretch(1);
    row3->addWidget(donutCard);
    col->addWidget(row3);
    cols_.append(row3);

    // 4. The four figures against the previous period.
    auto viewAll = [this] { store_.go(Page::history); };
    const auto& cur = agg.current;
    const auto& prev = agg.previous;
    // No previous period gives an empty value, not 0, so a tile can tell that from a period in
    // which nothing was used.
    auto before = [&](double UsageReport::Totals::*field) -> std::optional<double> {
        return prev ? std::optional<double>((*prev).*field) : std::nullopt;
    };
    // The order is the reading order: arrange() pairs the first two and the last two by index, and
    // expects four.
    kpis_ = {
        new Kpi(Ph::lightning, L("Requests"), Fmt::nf(cur.requests, 0), std::nullopt, cur.requests,
                before(&UsageReport::Totals::requests), viewAll),
        new Kpi(Ph::brain, L("Tokens used"), Fmt::tok(cur.tokens), std::nullopt, cur.tokens,
                before(&UsageReport::Totals::tokens), viewAll),
        new Kpi(Ph::coins, L("Charged"), Fmt::tok(cur.spent), L("tokens"), cur.spent,
                before(&UsageReport::Totals::spent), viewAll),
        new Kpi(Ph::clock, L("Per request"), Fmt::tok(agg.average), L("tokens"), agg.average, agg.previousAverage,
                viewAll),
    };
    tilesBox_ = new QWidget(body);
    col->addWidget(tilesBox_);

    // 5. Per-day chart beside the requests by model.
    auto* row5 = new Cols(bw >= Breakpoints::large, {1.55, 1}, body);
    auto* areaCard = card(20, nullptr);
    metricChips_ = new Seg({{kSpent, L("Charged")}, {kRequests, L("Requests")}}, metric_, false);
    metricChips_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    metricChips_->onChange([this](const QVariant& v) { setMetric(v.toString()); });
    areaTitle_ = new ChartTitle(QString(), metricChips_);
    areaCard->addWidget(areaTitle_);
    areaCard->column()->addSpacing(8);
    // The chart starts empty, and applyMetric() fills in its series and title. That call has to
    // come after the chart, its title and the chips are all set.
    area_ = new AreaChart(keys_, {}, {}, {});
    areaCard->addWidget(area_);
    areaCard->column()->addStretch(1);
    applyMetric();
    row5->addWidget(areaCard);
    auto* barsByModel = card(20, nullptr);
    barsByModel->addWidget(new ChartTitle(L("Requests by model")));
    barsByModel->column()->addSpacing(12);
    QList<ModelBars::Row> requests;
    for (const auto& r : agg.requestRows) requests.append({r.model, r.requests});
    barsByModel->addWidget(new ModelBars(requests, colorOf));
    barsByModel->column()->addStretch(1);
    row5->addWidget(barsByModel);
    col->addWidget(row5);
    cols_.append(row5);

    // 6. The table by model, when there are models.
    if (!report.byModel.isEmpty()) {
        auto* tableCard = card(20, body);
        tableCard->addWidget(new ChartTitle(L("By model")));
        tableCard->column()->addSpacing(8);
        table_ = new ByModelTable(report.byModel, [agg](const QString& m) { return agg.tableColor(m); });
        tableCard->addWidget(table_);
        col->addWidget(tableCard);
    }

    // 7. The most recent requests.
    auto* recentCard = card(20, body);
    CapsuleButton::Look link;
    link.height = 24;
    link.padX = 0;
    link.fontSize = 13.5;
    link.text = T::muted;
    auto* history =
        new CapsuleButton(L("Full history") + QStringLiteral(" →"), link, [this] { store_.go(Page::history); });
    recentCard->addWidget(new ChartTitle(L("Recent requests"), history));
    // The history's own table, so a request reads here as it does there.
    recent_ = new RequestTable;
    recent_->setAccessibleName(L("Recent requests"));
    recent_->setItems(report.recent);
    HeightFollower::follow(recent_);
    recentCard->addWidget(recent_);
    col->addWidget(recentCard);
    return body;
}

// Runs for a new chart and for a change of metric. While no chart stands, the choice is kept in
// metric_ and takes effect when content() calls here again.
void OverviewPage::applyMetric() {
    if (!area_) return;
    QList<double> values;
    values.reserve(series_.size());
    const bool spent = metric_ == kSpent;
    for (const auto& d : series_) values.append(spent ? d.spent : d.requests);
    if (spent)
        area_->setSeries(
            values, [](double v) { return Fmt::tok(v); }, L("Charged, tokens"));
    else
        area_->setSeries(values, requestsText, L("Requests"));
    areaTitle_->setTitle(spent ? L("Charged by day") : L("Requests by day"));
    if (metricChips_) metricChips_->setValue(metric_);
}

void OverviewPage::arrange() {
    const qreal w = Breakpoints::of(this).width;
    for (Cols* c : cols_) c->setWide(w >= Breakpoints::large);
    for (Kpi* k : kpis_) k->setWidth(w);
    if (table_) table_->setWindowWidth(w);
    if (!tilesBox_) return;
    // The tiles stand in one row from 1280, else two by two, and one under
    // another only where a title would have to break a word in a tile of
    // half the page: rebuilt only when the arrangement changes, moving the
    // same four tiles.
    const int perRow = tilesPerRow(w);
    // Both widths are turned into a tile count, so going from 1300 to 1400 gives four each time
    // and the rows stay. A fresh block has -1 here, which fails the test, and its rows are built.
    if (arrangedFor_ >= 0 && tilesPerRow(arrangedFor_) == perRow) return;
    const bool one = perRow == 4;
    arrangedFor_ = w;
    // Deleting a widget deletes its children, so the tiles must leave the old rows before those
    // are dropped.
    for (Kpi* k : kpis_) k->setParent(nullptr);
    // The old rows may be in the middle of a width change that walks the
    // page's widgets: they go once it has returned.
    for (QWidget* old : tilesBox_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    // A widget takes one layout at a time: the old one must be gone before the next is made.
    // Deleting a layout leaves its widgets alone.
    delete tilesBox_->layout();
    auto* col = new QVBoxLayout(tilesBox_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(int(kRowGap));
    if (one) {
        auto* row = new Cols(true, {1, 1, 1, 1}, tilesBox_);
        for (Kpi* k : kpis_) row->addWidget(k);
        col->addWidget(row);
    } else if (perRow == 2) {
        for (int i = 0; i < 2; ++i) {
            auto* row = new Cols(true, {1, 1}, tilesBox_);
            row->addWidget(kpis_[2 * i]);
            row->addWidget(kpis_[2 * i + 1]);
            col->addWidget(row);
        }
    } else {
        for (Kpi* k : kpis_) col->addWidget(k);
    }
}

// Below the widest class, the width of a tile in a pair is worked out: the window less both side
// margins, capped at the column's largest width, less the gap, then halved. One title that does
// not fit there puts all four tiles in a single column.
int OverviewPage::tilesPerRow(qreal windowWidth) const {
    if (windowWidth >= Breakpoints::xlarge) return 4;
    const qreal side = windowWidth >= Breakpoints::medium ? PageScroll::kSide : PageScroll::kSideNarrow;
    const qreal half = (std::min<qreal>(windowWidth - 2 * side, PageScroll::kMaxColumn) - Cols::kSpacing) / 2;
    for (Kpi* k : kpis_)
        if (!k->titleFits(half)) return 1;
    return 2;
}

bool OverviewPage::event(QEvent* e) {
    // arrange() reads the window's width afresh, so the event serves just as a signal; it still
    // goes on to the base class.
    if (e->type() == Breakpoints::changeEvent()) arrange();
    return QWidget::event(e);
}

}  // namespace tavlen
