#pragma once
#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace tavlen {

// The box behind the text fields: the page background in a rounded
// rectangle with a one-pixel border drawn inside its edge.
namespace FieldBox {
void paint(QPainter& p, const QRectF& r, qreal radius, const QColor& border);
// Gives a native editor in the box the theme's text colours and no frame or
// fill of its own: the box is all that is drawn behind its text.
void paletteForEditor(QWidget* editor);
}  // namespace FieldBox

}  // namespace tavlen
