#pragma once
#include <QPainterPath>

class QPainter;

namespace tavlen {

// The keyboard's focus ring, in two tones: a line in the text colour with a
// band in the window colour just inside it. The outer line stands off the
// window around a control, the inner band off a control filled with the text
// colour (the selected pill, a switch that is on, the primary button), so
// the ring shows on every control whatever its fill.
struct FocusRing {
    static constexpr qreal kWidth = 2;
    static constexpr qreal kHalo = 1.5;
    // Strokes the ring along `path`, which lies `kWidth / 2` inside the
    // control's edge.
    static void paint(QPainter& p, const QPainterPath& path);
    static void paint(QPainter& p, const QRectF& r, qreal radius);
};

}  // namespace tavlen
