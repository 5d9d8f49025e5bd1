#pragma once
#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <limits>
#include <optional>
#include <vector>

namespace tavlen {

// Sets its children side by side from left to right and wraps to a new row
// when the next child would not fit, like words in a paragraph; rows stack
// from the top. Children are always measured and placed at their ideal size
// (their sizeHint): a child never shrinks to fit a row, and one wider than
// the layout takes a row of its own and overflows. Within a row children
// are centred vertically. With `Qt::AlignHCenter` every row is centred in the
// layout's width; with any other alignment rows start at the left edge.
// `spacing` is both the gap between neighbours and between rows.
//
// The row-breaking rules are static functions over plain sizes, so other
// painted views can lay out their own items with them too.
class FlowLayout : public QLayout {
public:
    struct Row {
        std::vector<int> items;  // indices of the row's children, left to right
        qreal width = 0;         // their widths plus the spacing between them
        qreal height = 0;        // the tallest child's height (0 when empty)
    };

    explicit FlowLayout(QWidget* parent = nullptr, qreal spacing = 8, Qt::Alignment alignment = Qt::AlignLeft);
    ~FlowLayout() override;

    // Breaks `sizes` into rows for the available `width`. Always at least one
    // row (the first possibly empty). An item that ends exactly at `width`
    // stays in its row.
    static std::vector<Row> arrange(qreal width, const std::vector<QSizeF>& sizes, qreal spacing);
    // The layout's size for a proposed width, or for an open width (nullopt):
    // the proposed width itself, or the widest row when open; the height of
    // all rows plus the spacing between them.
    static QSizeF sizeThatFits(std::optional<qreal> width, const std::vector<QSizeF>& sizes, qreal spacing);
    // Top-left corners and sizes of the children inside `bounds`.
    static std::vector<QRectF> place(const QRectF& bounds, const std::vector<QSizeF>& sizes, qreal spacing,
                                     bool centred);

    qreal flowSpacing() const { return spacing_; }
    void setFlowSpacing(qreal spacing);
    bool centred() const { return alignment_.testFlag(Qt::AlignHCenter); }

    // QLayout
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> idealSizes() const;

    QList<QLayoutItem*> items_;
    qreal spacing_;
    Qt::Alignment alignment_;
};

}  // namespace tavlen
