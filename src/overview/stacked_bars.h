#pragma once
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/painted_rows.h"
#include "design/t.h"
#include "overview/usage_report.h"

namespace tavlen {

struct TipLine;

// Tokens by day, one bar per day of the window split into segments by model,
// with three gridlines, date labels and, under the pointer, a dashed guide,
// the other days faded and a tooltip of the day's models. A reader reads it
// as a chart of its days, each with its models' figures.
class StackedBars : public QWidget, public PaintedRows {
public:
    using ColorOf = std::function<Color(const QString&)>;

    // Per day of `days`, the tokens of each model of `names` and of
    // "__other"; a day key listed twice gets its rows at its first place.
    static QList<QHash<QString, double>> amounts(const QStringList& days, const QList<UsageReport::Day>& rows,
                                                 const QStringList& names);
    // 1 up to 10 days, 5 up to 31, else 14: labels count back from the last day.
    static int labelStep(qsizetype n);
    static bool labelled(qsizetype i, qsizetype n);

    StackedBars(QStringList days, const QList<UsageReport::Day>& rows, QStringList names, ColorOf colorOf,
                QWidget* parent = nullptr);
    bool empty() const { return empty_; }
    qreal top() const { return top_; }
    std::optional<int> hoveredDay() const;
    // The stacking order: the names, then "__other".
    const QStringList& order() const { return order_; }
    const QList<QHash<QString, double>>& dayAmounts() const { return amounts_; }
    QList<double> totals() const { return totals_; }
    qreal barWidth() const;
    qreal slot() const;
    // Where the plot begins: after the widest axis label.
    qreal plotLeft() const;

    int readerRowCount() const override { return empty_ ? 0 : int(days_.size()); }
    QString readerRowText(int row) const override;
    QRect readerRowRect(int row) const override;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void setPoint(std::optional<QPointF> p);
    QList<TipLine> dayLines(int day) const;

    QStringList days_;
    QStringList order_;
    ColorOf colorOf_;
    QList<QHash<QString, double>> amounts_;
    QList<double> totals_;
    qreal top_ = 1;
    bool empty_ = true;
    std::optional<QPointF> point_;
};

}  // namespace tavlen
