/*
 * Stacks child widgets in a padded column and paints a filled, bordered rounded box behind them.
 * The painting is in the static paintBox, so a widget that draws its own content gets the same
 * look without being a BoxCard.
 */
#include "design/box_card.h"

#include <QPainter>
#include <cmath>

#include "design/paint_log.h"
#include "design/t.h"

namespace tavlen {

QMargins BoxCard::marginsFor(qreal padding) {
    // Sides round to whole pixels, but the test for 20 below is exact: 19.6 gives 20 on all four
    // sides, not 22 at top and bottom.
    const int side = int(std::round(padding));
    const int vert = padding == 20 ? 22 : side;
    return QMargins(side, vert, side, vert);
}

BoxCard::BoxCard(qreal padding, QWidget* parent) : QWidget(parent), col_(new QVBoxLayout(this)) {
    col_->setContentsMargins(marginsFor(padding));
    col_->setSpacing(0);
    col_->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void BoxCard::addWidget(QWidget* w) {
    col_->addWidget(w);
}

void BoxCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, QRectF(rect()));
}

void BoxCard::paintBox(QPainter& p, const QRectF& r, qreal radius) {
    p.setPen(Qt::NoPen);
    p.setBrush(T::card());
    p.drawRoundedRect(r, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(T::line(), 1));
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the border inside `r`;
    // the radius shrinks equally, 12 to 11.5, to stay concentric with the fill.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    PaintLog::box(p, r);
}

}  // namespace tavlen
