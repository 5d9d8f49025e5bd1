#pragma once
#include <QColor>
#include <QPainter>
#include <QRectF>

namespace tavlen {

// The small indeterminate progress indicator: eight spokes around a centre,
// the brightest one turning once per second, tinted with one colour.
namespace SpinnerPaint {
// The diameter of the small control size.
constexpr qreal kSmall = 16;
void paint(QPainter& p, const QRectF& r, const QColor& tint, double seconds);
}  // namespace SpinnerPaint

}  // namespace tavlen
