#pragma once
#include <QList>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <optional>

#include "design/anim.h"
#include "design/painted_rows.h"
#include "design/t.h"
#include "overview/usage_report.h"

namespace tavlen {

struct TipLine;

// The activity by weekday and hour: a legend of four tint levels, a grid of
// seven weekday rows by 24 hours tinted by requests, hour marks, and three
// figures (busiest weekday, busiest hour, share on working days). Hovering a
// cell grows it and shows its requests and tokens.
class Heatmap : public QWidget {
public:
    struct Entry {
        double requests = 0;
        double tokens = 0;
    };
    using Grid = std::array<std::array<Entry, 24>, 7>;

    // The grid of the cells: a later cell of the same weekday and hour
    // replaces the earlier one; cells outside 1…7 and 0…23 are dropped.
    static Grid grid(const QList<UsageReport::Heat>& cells);
    static double maximum(const Grid& g);
    // 0 for no requests, else the quarter of the maximum it reaches, 1…4.
    static int level(double v, double max);
    static QColor fill(int level);
    static int busiestDay(const Grid& g);
    static int busiestHour(const Grid& g);
    // The share of requests on Monday to Friday, in whole per cent.
    static std::optional<qint64> weekdayShare(const Grid& g);
    // "67%", or "—" for a share that cannot be told.
    static QString weekdayText(std::optional<qint64> share);
    // "Вт, 09:00–10:00" for a row and an hour.
    static QString cellHeading(int row, int hour);

    static const QStringList& dow();      // "Mon" … "Sun"
    static const QStringList& dowFull();  // "Monday" … "Sunday"

    explicit Heatmap(const QList<UsageReport::Heat>& cells, QWidget* parent = nullptr);
    bool empty() const { return empty_; }
    // The grid view inside its scrolling area; null when empty.
    QWidget* gridView() const { return gridView_; }

private:
    bool empty_ = true;
    QWidget* gridView_ = nullptr;
};

// The hovering grid of the heatmap; its width gives the cell width. A reader
// reads it as a chart of the hours that had requests.
class HeatGrid : public QWidget, public PaintedRows {
public:
    static constexpr qreal kLabel = 26, kGap = 3, kCellH = 14, kHeight = 137, kMinWidth = 420, kGrow = 1.18;

    HeatGrid(const Heatmap::Grid& grid, QWidget* parent = nullptr);
    qreal cellWidth() const { return (width() - kLabel - 72) / 24; }
    // The cell under a point of the grid, as (row, hour), if any.
    std::optional<std::pair<int, int>> cellAt(QPointF p) const;
    std::optional<std::pair<int, int>> hovered() const { return hot_; }
    std::optional<QPointF> point() const { return point_; }

    int readerRowCount() const override { return int(lit_.size()); }
    QString readerRowText(int row) const override;
    QRect readerRowRect(int row) const override;

    QSize sizeHint() const override { return QSize(int(kMinWidth), int(kHeight)); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void setPoint(std::optional<QPointF> p);
    QRectF cellRect(int row, int hour) const;
    void paintCell(QPainter& p, int row, int hour, qreal scale) const;
    QList<TipLine> cellLines(int row, int hour) const;

    Heatmap::Grid grid_;
    // The cells with requests, by weekday and hour.
    QList<std::pair<int, int>> lit_;
    double max_ = 0;
    std::optional<QPointF> point_;
    std::optional<std::pair<int, int>> hot_, cold_;
    Anim grow_, shrink_;
    QPixmap layer_;
    bool layerDark_ = false;
};

}  // namespace tavlen
