#pragma once

// The one blur of the window: the face's glows, the soft shadows of cards and
// glass chips, and the blur a revealed view sharpens from. Three box passes
// per direction approximate a Gaussian; large radii are blurred on a reduced
// copy and scaled back, so the cost stays small whatever the radius.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QString>

#include <functional>

namespace tavlen {

namespace Blur {

// The Gaussian deviation, in pixels, of a shadow "blur radius" as the design
// gives it: the shadow fades over about twice the deviation on each side.
inline double sigmaFor(double radius) {
    return radius / 2;
}

// Blurs `image` in place with deviation `sigma` pixels. Works on
// Format_ARGB32_Premultiplied (all four channels) and Format_Alpha8. Pixels
// beyond the edges count as clear, so leave a margin of 3 × sigma.
void blur(QImage& image, double sigma);

// A blurred copy that may be computed on a reduced image (for sigma above a
// few pixels) and scaled back to the input's size.
QImage blurred(const QImage& image, double sigma);

// The drop shadow of `shape` (in logical units) filled with `color`, blurred
// by `radius` (design units), at device pixel ratio `dpr`. The result is
// larger than the shape by the blur margin on every side; `origin` receives
// the logical position of its top-left corner relative to the shape's
// coordinates. Cached under `key` (which must name the shape, its size and
// the radius) with the colour and ratio added.
QImage shadow(const QString& key, const QPainterPath& shape, double radius, const QColor& color, qreal dpr,
              QPointF* origin);

// The margin, in logical units, that a blur of `radius` spreads beyond a shape.
inline double margin(double radius) {
    return 3 * sigmaFor(radius) + 1;
}

// How many shadows are held; for tests.
int cachedCount();

}  // namespace Blur

}  // namespace tavlen
