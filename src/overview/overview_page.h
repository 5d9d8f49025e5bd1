#pragma once
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "design/cols.h"
#include "design/page_scroll.h"
#include "design/segmented.h"
#include "overview/usage_report.h"
#include "state/store.h"

namespace tavlen {

class AreaChart;
class BalanceHero;
class ByModelTable;
class ChartTitle;
class Kpi;
class OverviewHeader;
class RequestTable;

// The first page of the account cabinet: the usage of the key over the last
// 7, 30 or 90 days. It loads the report when shown and whenever the period
// changes, and lays out the greeting and period chips, the balance beside
// the activity heatmap, tokens by day beside the spend by model, four
// figures against the previous period, a per-day chart beside the requests
// by model, the table by model and the most recent requests.
class OverviewPage : public QWidget {
public:
    enum class State { loading, loaded, failed };
    // The per-day chart's metrics: the amount charged, or the requests.
    static inline const QString kSpent = QStringLiteral("spent");
    static inline const QString kRequests = QStringLiteral("requests");

    explicit OverviewPage(Store& store, QWidget* parent = nullptr);

    State state() const;
    int days() const { return days_; }
    QString metric() const { return metric_; }
    const std::optional<UsageReport>& report() const { return report_; }
    const std::optional<QString>& error() const { return error_; }
    // The current content, for tests: the block under the page frame.
    QWidget* body() const { return body_; }
    Seg* periodChips() const { return periodChips_; }
    Seg* metricChips() const { return metricChips_; }
    AreaChart* areaChart() const { return area_; }
    const QList<Kpi*>& tiles() const { return kpis_; }
    QList<Cols*> rows() const { return cols_; }

    // The period chips' write side: a new length loads the report again.
    void setDays(int days);
    void setMetric(const QString& metric);
    // Starts a new load; a reply of an earlier load is dropped when it comes.
    void reload();

protected:
    bool event(QEvent* e) override;

private:
    QCoro::Task<void> load();
    void showState();
    QWidget* content(const UsageReport& report);
    // How many figure tiles stand in a row in a window `windowWidth` wide.
    int tilesPerRow(qreal windowWidth) const;
    void arrange();
    void applyMetric();

    Store& store_;
    int days_ = 30;
    QString metric_ = kSpent;
    std::optional<UsageReport> report_;
    std::optional<QString> error_;
    quint64 generation_ = 0;
    // The key of the control the keyboard was on when a load took the block
    // away, and the loading card that holds the focus meanwhile.
    QString placeKey_;
    QPointer<QWidget> holder_;

    PageScroll* scroll_;
    QPointer<QWidget> body_;
    Seg* periodChips_ = nullptr;
    Seg* metricChips_ = nullptr;
    AreaChart* area_ = nullptr;
    ChartTitle* areaTitle_ = nullptr;
    BalanceHero* hero_ = nullptr;
    OverviewHeader* header_ = nullptr;
    QWidget* tilesBox_ = nullptr;
    QList<Kpi*> kpis_;
    QList<Cols*> cols_;
    ByModelTable* table_ = nullptr;
    RequestTable* recent_ = nullptr;
    QList<UsageReport::Day> series_;
    QStringList keys_;
    qreal arrangedFor_ = -1;
};

}  // namespace tavlen
