/*
 * Wraps child items into rows at their hinted sizes. arrange() alone decides where rows break;
 * sizeThatFits() measures its rows and place() positions them, so for the same width the height
 * asked for matches the placement. The QLayout overrides feed these functions from idealSizes(),
 * first dropping empty sizes so that hidden children leave no gap.
 */
#include "chat/flow_layout.h"

#include <QWidget>
#include <cmath>

namespace tavlen {

FlowLayout::FlowLayout(QWidget* parent, qreal spacing, Qt::Alignment alignment)
    : QLayout(parent), spacing_(spacing), alignment_(alignment) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items. takeAt() returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

std::vector<FlowLayout::Row> FlowLayout::arrange(qreal width, const std::vector<QSizeF>& sizes, qreal spacing) {
    std::vector<Row> rows(1);
    for (int i = 0; i < int(sizes.size()); ++i) {
        const QSizeF& s = sizes[i];
        // With width 100 and spacing 8, items of 40 and 52 fill a row exactly (40 + 8 + 52) and a
        // third starts a new one. The check for an empty row keeps an item that is too wide from
        // leaving a blank row before it.
        if (!rows.back().items.empty() && rows.back().width + spacing + s.width() > width) rows.emplace_back();
        Row& row = rows.back();
        row.width += s.width() + (row.items.empty() ? 0 : spacing);
        row.items.push_back(i);
        row.height = std::max(row.height, s.height());
    }
    return rows;
}

QSizeF FlowLayout::sizeThatFits(std::optional<qreal> width, const std::vector<QSizeF>& sizes, qreal spacing) {
    // Nothing exceeds an infinite width, so an open width gives a single row.
    const qreal w = width.value_or(std::numeric_limits<qreal>::infinity());
    const std::vector<Row> rows = arrange(w, sizes, spacing);
    // arrange() returns at least one row, so the unsigned subtraction cannot wrap around.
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
        // A centred row of 92 in 100 starts 4 in; one of 120 starts at -10 and overflows both
        // sides equally.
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
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

// Ownership of the returned item passes to the caller.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

std::vector<QSizeF> FlowLayout::idealSizes() const {
    // Hidden children take no place at all.
    std::vector<QSizeF> sizes;
    sizes.reserve(items_.size());
    // An empty item still gets an entry, a default QSizeF that counts as empty, so positions here
    // match those in items_.
    for (QLayoutItem* item : items_) sizes.push_back(item->isEmpty() ? QSizeF() : QSizeF(item->sizeHint()));
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    std::vector<QSizeF> sizes = idealSizes();
    std::erase_if(sizes, [](const QSizeF& s) { return s.isEmpty(); });
    const QSizeF s = sizeThatFits(qreal(width - m.left() - m.right()), sizes, spacing_);
    return int(std::ceil(s.height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    std::vector<QSizeF> sizes = idealSizes();
    std::erase_if(sizes, [](const QSizeF& s) { return s.isEmpty(); });
    const QSizeF s = sizeThatFits(std::nullopt, sizes, spacing_);
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height()))).grownBy(m);
}

// Only the margins: the layout may become narrower than its widest child, which then overflows.
QSize FlowLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRectF bounds = rect.marginsRemoved(contentsMargins());
    const std::vector<QSizeF> all = idealSizes();
    std::vector<QSizeF> shown;
    std::vector<int> index;
    for (int i = 0; i < int(all.size()); ++i) {
        if (!all[i].isEmpty()) {
            shown.push_back(all[i]);
            index.push_back(i);
        }
    }
    // `index` leads back from the shown children to items_: with the second of three hidden it
    // holds 0 and 2, so rects[1] goes to item 2. toAlignedRect() rounds outwards, so a child never
    // gets less than its hint.
    const std::vector<QRectF> rects = place(bounds, shown, spacing_, centred());
    for (size_t k = 0; k < rects.size(); ++k) items_.at(index[k])->setGeometry(rects[k].toAlignedRect());
}

}  // namespace tavlen
