/*
 * Stacks child widgets from the top left in one column and paints a tinted, rounded frame behind
 * them.
 */
#include "design/cell.h"

#include <QPainter>

#include "design/paint_log.h"

namespace tavlen {

Cell::Cell(QWidget* parent) : QWidget(parent), col_(new QVBoxLayout(this)) {
    col_->setContentsMargins(int(kPadding), int(kPadding), int(kPadding), int(kPadding));
    col_->setSpacing(int(kSpacing));
    col_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Cell::addWidget(QWidget* w) {
    col_->addWidget(w, 0, Qt::AlignLeft);
}

void Cell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(kFill());
    p.drawRoundedRect(r, kRadius, kRadius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(T::line(), 1));
    // A one-pixel pen is centred on its path, so the path moves in by half a pixel to keep the
    // whole hairline inside the widget; the radius shrinks with it, from 10 to 9.5.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    PaintLog::box(p, r);
}

}  // namespace tavlen
