#pragma once
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QRegion>

namespace tavlen {

// The soft drop shadow under cards, notices and dialogs: a rounded shape of
// the card's size, offset and blurred by `blur` pixels, in `color`. Drawn
// before the card itself. A paint event that repaints many small parts
// (what a moving drawing under the card changed) passes its region: the
// shadow is then copied part by part, since one copy through such a clip
// wakes the paint engine's helper threads many times over.
namespace CardShadow {
void paint(QPainter& p, const QRectF& card, qreal radius, const QColor& color, qreal blur, QPointF offset,
           const QRegion& parts = {});
// The most the kept shadows take, and what they take now, in bytes.
constexpr qsizetype kKeptBytes = 8 << 20;
qsizetype keptBytes();
}

}  // namespace tavlen
