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

// A shape's pixels, made again only when the shape changes: a paint asks for
// them many times a second while something moves under it.
class KeptShapePixels {
public:
    const QRegion& of(const QPainterPath& shape) {
        if (shape != shape_ || !made_) {
            shape_ = shape;
            pixels_ = shapePixels(shape);
            made_ = true;
        }
        return pixels_;
    }

private:
    QPainterPath shape_;
    QRegion pixels_;
    bool made_ = false;
};

}  // namespace tavlen
