#pragma once
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "design/anim.h"
#include "design/painted_rows.h"
#include "design/t.h"

namespace tavlen {

// The shares of the models as a ring of arcs with the total (or the hovered
// model's share) in its hole, beside a legend with every model's share.
// Hovering an arc or a legend row highlights that model. A reader reads it
// as a chart of the models, each with its share.
class Donut : public QWidget, public PaintedRows {
public:
    using ColorOf = std::function<Color(const QString&)>;
    using Row = std::pair<QString, double>;
    struct Segment {
        QString model;
        double from;
        double to;
    };

    static constexpr qreal kRing = 118, kInset = 15.34, kLine = 10.62, kLineHot = 12.98;
    static constexpr qreal kHole = 36, kOuter = 56, kGapTurn = 0.005376856185537004, kMinArc = 0.003;
    static constexpr qreal kLegendGap = 16, kRowGap = 2, kRowPadX = 8, kRowPadY = 2;
    // The hole's figure (set smaller, down to its smallest, where it is too
    // wide for the hole) and the line under it, with the most that line may
    // take; both keep the margin off the ring.
    static constexpr qreal kHoleFigure = 17, kHoleFigureSmallest = 8, kHoleSpacing = -0.3, kHoleLine = 11,
                           kHoleLineRoom = 70, kHoleMargin = 4;

    static QList<Segment> segments(const QList<Row>& rows, double total);
    // How wide a line in the hole may be whose edge farther from the ring's
    // centre lies `far` above or below it: the hole's width there, with the
    // ring at its widest (a hovered arc), less the margin on either side.
    static qreal holeRoom(qreal far);
    // "<1%" for a share above 0 and below 1 %, else whole per cent.
    static QString percent(double v, double total);
    // "Other" for the folded row, the free picture model's own name, else the id.
    static QString displayName(const QString& model);
    // The pop-up help of a legend row: the amount and the word for tokens.
    static QString helpText(double v);

    Donut(QList<Row> rows, ColorOf colorOf, QWidget* parent = nullptr);
    bool empty() const { return empty_; }
    double total() const { return total_; }
    std::optional<QString> hover() const { return hover_; }
    // The model of the ring under a point of the ring's frame, if any.
    std::optional<QString> ringHit(QPointF p) const;
    // The texts in the hole: the large figure and the small line.
    std::pair<QString, QString> holeTexts() const;
    QRectF ringRect() const;
    QRectF legendRow(int i) const;

    int readerRowCount() const override { return empty_ ? 0 : int(rows_.size()); }
    QString readerRowText(int row) const override;
    QRect readerRowRect(int row) const override { return legendRow(row).toAlignedRect(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !empty_; }
    int heightForWidth(int width) const override;
    // Whether the legend stands under the ring in a widget `width` wide.
    bool legendBelow(qreal width) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent* e) override;

private:
    void setHover(std::optional<QString> model);
    qreal legendHeight() const;
    // The width the legend takes with every name and share whole.
    qreal legendWidth() const;
    qreal rowHeight() const;

    QList<Row> rows_;
    ColorOf colorOf_;
    double total_ = 0;
    bool empty_ = true;
    std::optional<QString> hover_;
    std::optional<int> legendHot_;
    std::vector<std::unique_ptr<Anim>> width_, opacity_;
};

}  // namespace tavlen
