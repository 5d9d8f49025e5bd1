/*
 * Paints a ring of spokes whose brightness follows only from the time passed in, so nothing is
 * kept between frames; `drawn` gives the whole-pixel rectangle such a painting occupies.
 */
#include "design/spinner_paint.h"

#include <cmath>

namespace tavlen {

namespace SpinnerPaint {

int lead(double seconds) {
    return int(std::floor(std::fmod(seconds, 1.0) * kSpokes)) % kSpokes;
}

QRect drawn(const QRectF& r) {
    return r.toAlignedRect().adjusted(-1, -1, 1, 1);
}

void paint(QPainter& p, const QRectF& r, const QColor& tint, double seconds) {
    constexpr int spokes = kSpokes;
    const qreal d = qMin(r.width(), r.height());
    const QPointF c = r.center();
    const int lead = SpinnerPaint::lead(seconds);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < spokes; ++i) {
        // Steps behind the leader, counted round the ring: with lead 2, spoke 2 has age 0 and full
        // alpha, spoke 1 has age 1, and spoke 3 has age 7 and a fifth of the alpha.
        const int age = (lead - i + spokes) % spokes;
        QColor col = tint;
        col.setAlphaF(tint.alphaF() * float(1.0 - 0.8 * age / double(spokes - 1)));
        QPen pen(col, d * 0.11, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const qreal a = -M_PI / 2 + 2 * M_PI * i / spokes;
        const QPointF dir(std::cos(a), std::sin(a));
        p.drawLine(c + dir * (d * 0.24), c + dir * (d * 0.44));
    }
    p.restore();
}

}  // namespace SpinnerPaint

}  // namespace tavlen
