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
// The leading spoke moves a spoke at a time, eight times a second: a frame
// between two moves would paint the same pixels.
constexpr int kSpokes = 8;
constexpr double kStep = 1.0 / kSpokes;
// The spoke that leads at `seconds`.
int lead(double seconds);
// Where a spinner painted into `r` draws, with its round caps' smoothed edge.
QRect drawn(const QRectF& r);
void paint(QPainter& p, const QRectF& r, const QColor& tint, double seconds);
}  // namespace SpinnerPaint

}  // namespace tavlen
