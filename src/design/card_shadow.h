#pragma once
#include <QColor>
#include <QPainter>
#include <QRectF>

namespace tavlen {

// The soft drop shadow under cards, notices and dialogs: a rounded shape of
// the card's size, offset and blurred by `blur` pixels, in `color`. Drawn
// before the card itself.
namespace CardShadow {
void paint(QPainter& p, const QRectF& card, qreal radius, const QColor& color, qreal blur, QPointF offset);
}

}  // namespace tavlen
