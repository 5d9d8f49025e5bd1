#pragma once
#include <QList>
#include <QWidget>
#include <functional>

#include "design/anim.h"
#include "design/painted_rows.h"
#include "design/t.h"
#include "overview/usage_report.h"

namespace tavlen {

// Requests by model: per model its name and figure over a bar whose length
// is its share of the largest figure; the bars grow together when the card
// first appears. A reader reads it as a chart of the models and figures.
class ModelBars : public QWidget, public PaintedRows {
public:
    using ColorOf = std::function<Color(const QString&)>;
    using Row = std::pair<QString, double>;

    static constexpr qreal kLineGap = 12, kBarGap = 6, kBar = 8, kFont = 13, kMinShare = 0.015;
    static constexpr double kGrowDuration = 0.7;

    // The bar's share of the area's width once shown.
    static double share(double v, const QList<Row>& rows);

    ModelBars(QList<Row> rows, ColorOf colorOf, QWidget* parent = nullptr);
    bool empty() const { return rows_.isEmpty(); }
    // The figure written at the end of each row, in row order.
    QStringList values() const;
    bool shown() const { return shown_; }
    qreal growth() const { return grow_.value(); }

    int readerRowCount() const override { return int(rows_.size()); }
    QString readerRowText(int row) const override;
    QRect readerRowRect(int row) const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    qreal lineHeight() const;

    QList<Row> rows_;
    ColorOf colorOf_;
    bool shown_ = false;
    Anim grow_;
};

// The table by model: model, requests, input, output and amount charged,
// one row per model of the report in its order; where the columns do not
// fit the card, one block of two lines per model.
class ByModelTable : public QWidget {
public:
    using ColorOf = std::function<Color(const QString&)>;
    static constexpr qreal kColGap = 16, kHeadFont = 12, kCellFont = 13.5, kMonoFont = 12.5;

    // The texts of a row's four figure cells.
    static QStringList cells(const UsageReport::ByModel& row);
    static QString charged(double spent);

    ByModelTable(QList<UsageReport::ByModel> rows, ColorOf color, QWidget* parent = nullptr);
    // Told the window's width; the form follows the table's own width.
    void setWindowWidth(qreal w);
    QWidget* table() const { return table_; }

    QSize sizeHint() const override;

private:
    QWidget* table_;
};

}  // namespace tavlen
