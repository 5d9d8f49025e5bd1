#pragma once
#include <QtGlobal>

namespace tavlen {

// Sizes in the design are device-independent pixels, many of them
// fractional (13.5 means 13.5 pixels at scale 1). Qt's widget and painter
// coordinates already are device-independent pixels, so geometry is used as
// given; the one conversion the design needs is for text, whose size Qt
// takes in typographic points. It lives here and nowhere else.
namespace Units {

// A design length in the painter's coordinates (kept as a named step so
// call sites read as design values).
constexpr qreal dp(qreal v) {
    return v;
}

// The point size that draws text `px` device-independent pixels tall on the
// screens of this process (96 logical dpi gives px × 0.75).
qreal pointsForPixels(qreal px);

}  // namespace Units

}  // namespace tavlen
