#include "design/focus_ring.h"

#include <QPainter>

#include "design/t.h"

namespace tavlen {

void FocusRing::paint(QPainter& p, const QPainterPath& path) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // The halo is stroked wide under the line, so what shows of it is the
    // band on either side; outside the control it is cut off by the widget.
    p.setPen(QPen(T::bg(), kWidth + 2 * kHalo));
    p.drawPath(path);
    p.setPen(QPen(T::fg(), kWidth));
    p.drawPath(path);
    p.restore();
}

void FocusRing::paint(QPainter& p, const QRectF& r, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    paint(p, path);
}

}  // namespace tavlen
