/*
 * Places items side by side in columns shared out by weight. widths() is the one place where the
 * shares are worked out; heightForWidth() and setGeometry() both call it with the current item
 * count, so measuring and placing agree. The layout owns its items and deletes them when it goes.
 */
#include "design/weight_row.h"

#include <cmath>

namespace tavlen {

WeightRow::WeightRow(QList<qreal> weights, qreal spacing, QWidget* parent)
    : QLayout(parent), weights_(std::move(weights)), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

WeightRow::~WeightRow() {
    while (auto* i = takeAt(0)) delete i;
}

QList<qreal> WeightRow::widths(qreal width, int n) const {
    QList<qreal> out;
    if (n <= 0) return out;
    qreal total = 0;
    QList<qreal> w;
    for (int i = 0; i < n; ++i) {
        w.append(i < weights_.size() ? weights_[i] : 1.0);
        total += w.back();
    }
    qreal available = width - spacing_ * (n - 1);
    // Three columns with gaps of 8 in a row 10 wide leave -6, which becomes 0 rather than negative
    // widths.
    if (!(available > 0)) available = 0;
    // Weights 2 and 1 in a row of 310 with a gap of 10 share 300 as 200 and 100.
    for (int i = 0; i < n; ++i) out.append(total > 0 ? w[i] * available / total : 0);
    return out;
}

void WeightRow::addItem(QLayoutItem* item) {
    items_.append(item);
}
int WeightRow::count() const {
    return int(items_.size());
}
QLayoutItem* WeightRow::itemAt(int i) const {
    return i >= 0 && i < items_.size() ? items_[i] : nullptr;
}
// The null for a bad index is also what ends the destructor's loop.
QLayoutItem* WeightRow::takeAt(int i) {
    return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr;
}

int WeightRow::heightForWidth(int width) const {
    const QList<qreal> w = widths(width, int(items_.size()));
    int h = 0;
    for (int i = 0; i < items_.size(); ++i) {
        QLayoutItem* it = items_[i];
        // The width is cut down to a whole pixel, so an item is never measured wider than
        // setGeometry() makes it.
        h = qMax(h, it->hasHeightForWidth() ? it->heightForWidth(int(w[i])) : it->sizeHint().height());
    }
    return h;
}

QSize WeightRow::sizeHint() const {
    return QSize(int(kOpenWidth), heightForWidth(int(kOpenWidth)));
}
QSize WeightRow::minimumSize() const {
    return QSize(0, 0);
}

void WeightRow::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    const QList<qreal> w = widths(r.width(), int(items_.size()));
    qreal x = r.left();
    for (int i = 0; i < items_.size(); ++i) {
        // Both edges are rounded, so the last item ends where the row does.
        const int left = int(std::round(x)), right = int(std::round(x + w[i]));
        items_[i]->setGeometry(QRect(left, r.top(), right - left, r.height()));
        x += w[i] + spacing_;
    }
}

}  // namespace tavlen
