#include "design/field_box.h"

#include <QPainter>

#include "design/t.h"

namespace tavlen {

void FieldBox::paint(QPainter& p, const QRectF& r, qreal radius, const QColor& border) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(T::bg());
    p.drawRoundedRect(r, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(border, 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

}  // namespace tavlen
