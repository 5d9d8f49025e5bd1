/*
 * Turns pixel text sizes into points using the primary screen's logical dpi, with 96 as the
 * fallback.
 */
#include "design/units.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavlen {

namespace Units {

qreal pointsForPixels(qreal px) {
    qreal dpi = 96;
    if (qApp)
        if (auto* s = QGuiApplication::primaryScreen()) dpi = s->logicalDotsPerInchY();
    // The negated test also catches NaN.
    if (!(dpi > 0)) dpi = 96;
    return px * 72.0 / dpi;
}

}  // namespace Units

}  // namespace tavlen
