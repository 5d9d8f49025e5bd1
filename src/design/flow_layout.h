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
// from the top. Within a row children are centred vertically. With
// `Qt::AlignHCenter` every row is centred in the layout's width; with any
// other alignment rows start at the left edge. `spacing` is both the gap
// between neighbours and between rows. Hidden children take no place.
//
// How a child wider than the layout is treated is the `Wide` choice: chips
// keep their ideal size (their sizeHint) and overflow on a row of their
// own; controls with text fit, at their ideal width or the whole width when
// they want more (never under their minimum), and then as tall as they need
// at that width, so wrapping text grows instead of being cut.
//
// The row-breaking rules are static functions over plain sizes, so other
// painted views can lay out their own items with them too.
class FlowLayout : public QLayout {
public:
    enum class Wide { overflow, fit };

    struct Row {
        std::vector<int> items;  // indices of the row's children, left to right
        qreal width = 0;         // their widths plus the spacing between them
        qreal height = 0;        // the tallest child's height (0 when empty)
    };

    explicit FlowLayout(QWidget* parent = nullptr, qreal spacing = 8, Qt::Alignment alignment = Qt::AlignLeft,
                        Wide wide = Wide::overflow);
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
    // The children that take a place, in order.
    QList<QLayoutItem*> shown() const;
    // Their sizes in a layout `width` wide (nullopt: their ideal sizes).
    std::vector<QSizeF> sizesAt(const QList<QLayoutItem*>& items, std::optional<int> width) const;

    QList<QLayoutItem*> items_;
    qreal spacing_;
    Qt::Alignment alignment_;
    Wide wide_;
};

}  // namespace tavlen
