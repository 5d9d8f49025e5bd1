#pragma once

#include <QPainterPath>
#include <QRegion>

namespace tavlen {

// The pixels a filled shape covers, whole pixels. A solid box over a moving
// drawing hides what lies under these pixels (at its smoothed edge half a
// pixel of a dot may change unseen), and a repaint that stays outside them
// has nothing of the box to draw.
inline QRegion shapePixels(const QPainterPath& shape) {
    return QRegion(shape.toFillPolygon().toPolygon());
}

}  // namespace tavlen
