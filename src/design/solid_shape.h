#pragma once

#include <QPainterPath>
#include <QRegion>

namespace tavlen {

// The whole pixels a filled shape paints, as the raster engine smooths its
// edge. Two questions differ at that edge. What a solid box hides of a moving
// drawing under it is only the pixels it paints fully: at a rounded corner a
// partly painted pixel still shows what lies under it. What a repaint must
// draw of the box is every pixel it paints at all.
// The pixels `shape` paints fully opaque.
QRegion coveredPixels(const QPainterPath& shape);
// The pixels `shape` paints at all, however faintly.
QRegion touchedPixels(const QPainterPath& shape);

// A shape's touched pixels, made again only when the shape changes: a paint
// asks for them many times a second while something moves under it, to
// leave the box as it is when the repaint stays outside them.
class KeptShapePixels {
public:
    const QRegion& of(const QPainterPath& shape) {
        if (shape != shape_ || !made_) {
            shape_ = shape;
            pixels_ = touchedPixels(shape);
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
