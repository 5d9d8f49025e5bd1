/*
 * Wraps child widgets into rows, with one routine both measuring the height for a width and, on
 * resize, setting the geometry.
 */
#include "extensions/ext_flow_row.h"

#include <cmath>

namespace tavlen {

ExtFlowRow::ExtFlowRow(qreal spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void ExtFlowRow::addWidget(QWidget* w) {
    w->setParent(this);
    items_ << w;
    updateGeometry();
}

qreal ExtFlowRow::place(qreal width, bool apply) const {
    qreal x = 0, y = 0, rowH = 0;
    bool any = false;
    for (QWidget* w : items_) {
        // Hidden children take neither room nor spacing.
        if (w->isHidden()) continue;
        const QSize s = w->sizeHint();
        const qreal cw = qMin<qreal>(s.width(), width);
        // The first child of a row never wraps. At width 100 and spacing 8, children 40 and 50
        // wide end at 98 and share a row; one of 30 would start at 106, so it opens the next.
        if (any && x > 0 && x + cw > width) {
            x = 0;
            y += rowH + spacing_;
            rowH = 0;
        }
        if (apply) w->setGeometry(int(x), int(y), int(cw), s.height());
        x += cw + spacing_;
        rowH = qMax<qreal>(rowH, s.height());
        any = true;
    }
    return any ? y + rowH : 0;
}

int ExtFlowRow::heightForWidth(int w) const {
    return int(std::ceil(place(w, false)));
}

QSize ExtFlowRow::sizeHint() const {
    qreal w = 0;
    for (QWidget* c : items_) w += c->sizeHint().width() + spacing_;
    // The sum also counts a spacing after the last child, so this width holds them all in one row.
    return QSize(int(w), heightForWidth(int(w) + 1));
}

QSize ExtFlowRow::minimumSizeHint() const {
    return QSize(0, width() > 0 ? heightForWidth(width()) : 0);
}

void ExtFlowRow::resizeEvent(QResizeEvent*) {
    place(width(), true);
}

}  // namespace tavlen
