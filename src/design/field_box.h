#pragma once
#include <QColor>
#include <QRectF>

class QPainter;

namespace tavlen {

// The box behind the text fields: the page background in a rounded
// rectangle with a one-pixel border drawn inside its edge.
namespace FieldBox {
void paint(QPainter& p, const QRectF& r, qreal radius, const QColor& border);
}

}  // namespace tavlen
