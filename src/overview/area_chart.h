#pragma once
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/painted_rows.h"

namespace tavlen {

// One figure per day of the window as a straight-segment line over an area
// that fades to the baseline, with three gridlines, date labels and, under
// the pointer, a guide and a dot on the nearest day with its tooltip. A
// reader reads it as a chart of its days, each with its figure.
class AreaChart : public QWidget, public PaintedRows {
public:
    using Format = std::function<QString(double)>;

    static constexpr qreal kTop = 10, kBottom = 24, kLeft = 44, kRight = 8, kInset = 4, kAspect = 3.6;
    // The axis labels' font, and the space between their right edge and the plot.
    static constexpr qreal kAxisFont = 10.5, kLabelGap = 8;
    static constexpr qreal kMinHeight = 160;

    AreaChart(QStringList days, QList<double> values, Format fmt, QString label, QWidget* parent = nullptr);
    // Replaces the series in place (the metric switch): hover and size stay.
    void setSeries(QList<double> values, Format fmt, QString label);

    bool empty() const { return empty_; }
    qreal scaleMax() const { return max_; }
    // The day under a horizontal position: the nearest one, clamped.
    int dayAt(qreal x) const;
    qreal xOf(int i) const;
    // Where the plot begins: after the widest axis label.
    qreal plotLeft() const;
    std::optional<int> hoveredDay() const;
    // 1 below 11 days, 5 below 32, else 14.
    static int labelStep(qsizetype n);

    int readerRowCount() const override { return empty_ ? 0 : int(days_.size()); }
    QString readerRowText(int row) const override;
    QRect readerRowRect(int row) const override;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void setPoint(std::optional<QPointF> p);
    void rebuild();

    QStringList days_;
    QList<double> values_;
    Format fmt_;
    QString label_;
    qreal max_ = 1;
    bool empty_ = true;
    QWidget* emptyLine_ = nullptr;
    std::optional<QPointF> point_;
};

}  // namespace tavlen
