/*
 * Turns packed light and dark values into a QColor at the moment of use, asking Theme which one
 * applies, and blends two colours. Opacity multiplies the stored alpha, and the product is clamped
 * to 0..1.
 */
#include "design/t.h"

#include "design/theme.h"

namespace tavlen {

namespace {
QColor rgb(std::uint32_t v, double alpha) {
    return QColor::fromRgbF(((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f,
                            float(qBound(0.0, alpha, 1.0)));
}
}  // namespace

QColor Color::resolve(bool darkAppearance, qreal opacity) const {
    return darkAppearance ? rgb(dark, darkAlpha * opacity) : rgb(light, lightAlpha * opacity);
}

QColor Color::operator()(qreal opacity) const {
    return resolve(Theme::dark(), opacity);
}

QColor mix(const QColor& a, const QColor& b, qreal t) {
    t = qBound<qreal>(0, t, 1);
    if (t <= 0) return a;
    if (t >= 1) return b;
    // Premultiplied, so fading from a clear colour does not pass through black.
    const float aa = a.alphaF(), ba = b.alphaF();
    const float al = aa + (ba - aa) * float(t);
    // Avoids dividing by a zero alpha below. Halfway from opaque white to clear black, al is 0.5
    // and each channel is 0.5 / 0.5 = 1: still white.
    if (al <= 0) return QColor(0, 0, 0, 0);
    auto ch = [&](float x, float y) { return qBound(0.0f, (x * aa + (y * ba - x * aa) * float(t)) / al, 1.0f); };
    return QColor::fromRgbF(ch(a.redF(), b.redF()), ch(a.greenF(), b.greenF()), ch(a.blueF(), b.blueF()), al);
}

}  // namespace tavlen
