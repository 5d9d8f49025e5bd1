/*
 * Wraps child items into rows, doing the arithmetic on plain sizes. shown() drops the empty items,
 * sizesAt() measures the rest, and arrange() breaks those sizes into rows. sizeThatFits() and
 * place() both go through arrange(), so the height from heightForWidth() agrees with the rows
 * setGeometry() places at the same width. Row indices, sizes and rectangles all count within the
 * filtered list, not within items_.
 */
#include "design/flow_layout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tavlen {

FlowLayout::FlowLayout(QWidget* parent, qreal spacing, Qt::Alignment alignment, Wide wide)
    : QLayout(parent), spacing_(spacing), alignment_(alignment), wide_(wide) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items. Deleting a QWidgetItem leaves the widget it wraps alive.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

std::vector<FlowLayout::Row> FlowLayout::arrange(qreal width, const std::vector<QSizeF>& sizes, qreal spacing) {
    std::vector<Row> rows(1);
    for (int i = 0; i < int(sizes.size()); ++i) {
        const QSizeF& s = sizes[i];
        // An empty row takes any item, so one wider than the layout leaves no blank row before it.
        // At width 100 and spacing 8, widths 40, 40 and 30 give 40 + 8 + 40 = 88, then 88 + 8 + 30
        // = 126, so the third starts a new row.
        if (!rows.back().items.empty() && rows.back().width + spacing + s.width() > width) rows.emplace_back();
        Row& row = rows.back();
        // Must come before the push_back: an empty list marks the first child, which adds no
        // spacing.
        row.width += s.width() + (row.items.empty() ? 0 : spacing);
        row.items.push_back(i);
        row.height = std::max(row.height, s.height());
    }
    return rows;
}

QSizeF FlowLayout::sizeThatFits(std::optional<qreal> width, const std::vector<QSizeF>& sizes, qreal spacing) {
    // Nothing exceeds an infinite width, so an open width yields a single row.
    const qreal w = width.value_or(std::numeric_limits<qreal>::infinity());
    const std::vector<Row> rows = arrange(w, sizes, spacing);
    // arrange() returns at least one row, so the unsigned subtraction cannot wrap round.
    qreal height = spacing * qreal(rows.size() - 1);
    qreal widest = 0;
    for (const Row& r : rows) {
        height += r.height;
        widest = std::max(widest, r.width);
    }
    return {width ? *width : widest, height};
}

std::vector<QRectF> FlowLayout::place(const QRectF& bounds, const std::vector<QSizeF>& sizes, qreal spacing,
                                      bool centred) {
    std::vector<QRectF> out(sizes.size());
    qreal y = bounds.top();
    for (const Row& row : arrange(bounds.width(), sizes, spacing)) {
        // A centred row wider than the bounds gets a negative offset and sticks out equally on
        // both sides.
        qreal x = centred ? bounds.left() + (bounds.width() - row.width) * 0.5 : bounds.left();
        for (int i : row.items) {
            const QSizeF& s = sizes[i];
            out[i] = QRectF(QPointF(x, y + (row.height - s.height()) * 0.5), s);
            x += s.width() + spacing;
        }
        y += row.height + spacing;
    }
    return out;
}

void FlowLayout::setFlowSpacing(qreal spacing) {
    spacing_ = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    // QLayout's callers walk the items until they get null, so an index past the end must return
    // it.
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

QList<QLayoutItem*> FlowLayout::shown() const {
    QList<QLayoutItem*> out;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) out.append(item);
    return out;
}

std::vector<QSizeF> FlowLayout::sizesAt(const QList<QLayoutItem*>& items, std::optional<int> width) const {
    std::vector<QSizeF> sizes;
    sizes.reserve(items.size());
    for (QLayoutItem* item : items) {
        QSize s = item->sizeHint();
        if (width && wide_ == Wide::fit) {
            // The cap is applied last: at width 100 a hint of 150 becomes 100, while a hint of 60
            // with a minimum of 80 becomes 80. The floor of 1 keeps the width positive when the
            // margins use up the layout.
            s.setWidth(std::min(std::max(s.width(), item->minimumSize().width()), std::max(1, *width)));
            if (item->hasHeightForWidth()) s.setHeight(item->heightForWidth(s.width()));
        }
        sizes.push_back(QSizeF(s));
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    const QSizeF s = sizeThatFits(qreal(inner), sizesAt(shown(), inner), spacing_);
    // Spacing can be fractional, so the height is rounded up to hold the last row whole.
    return int(std::ceil(s.height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const QSizeF s = sizeThatFits(std::nullopt, sizesAt(shown(), std::nullopt), spacing_);
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height()))).grownBy(m);
}

QSize FlowLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    // Only the margins count, so the children's widths do not stop the parent from narrowing and
    // making them wrap.
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect bounds = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem*> items = shown();
    const std::vector<QSizeF> sizes = sizesAt(items, bounds.width());
    // A fitted child was sized in whole pixels and keeps that size; its
    // corner rounds down. An overflowing one covers every pixel it touches.
    const qreal width = wide_ == Wide::fit ? std::max(1, bounds.width()) : bounds.width();
    const std::vector<QRectF> rects =
        place(QRectF(bounds.left(), bounds.top(), width, bounds.height()), sizes, spacing_, centred());
    for (int k = 0; k < items.size(); ++k) {
        const QRectF& r = rects[k];
        items.at(k)->setGeometry(wide_ == Wide::fit
                                     ? QRect(QPoint(int(std::floor(r.x())), int(std::floor(r.y()))), sizes[k].toSize())
                                     : r.toAlignedRect());
    }
}

}  // namespace tavlen
