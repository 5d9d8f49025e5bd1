/*
 * Paints a one-pixel-high rule that stretches with its layout, asking T::line for the colour at
 * each paint.
 */
#include "design/hairline.h"

#include <QPainter>

#include "design/t.h"

namespace tavlen {

Hairline::Hairline(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), T::line(kOpacity));
}

}  // namespace tavlen
