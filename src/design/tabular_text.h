#pragma once
#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QString>

#include "design/paint_log.h"

namespace tavlen {

// Text whose digits all take the same advance, so that changing figures do
// not jitter (the bundled faces' tabular figures cannot be switched on
// through Qt 6.4). Each digit is centred in a cell as wide as the widest
// digit of the font; other characters keep their own advance. `spacing` is
// added after every character, as a letter spacing would be.
namespace TabularText {

qreal width(const QFont& font, const QString& text, qreal spacing = 0);
// Draws `text` with its baseline starting at `origin`, in the painter's pen.
void draw(QPainter& p, QPointF origin, const QFont& font, const QString& text, qreal spacing = 0);
// The same, at most `room` wide: a text longer than that is cut at its end
// with an ellipsis here, and noted as cut (a fault unless `fit` lets it be
// cut). Returns the width drawn.
qreal draw(QPainter& p, QPointF origin, const QFont& font, const QString& text, qreal spacing, qreal room,
           TextFit fit = TextFit::whole);
// `font` set smaller, down to `smallestPx` pixels, until `text` takes no more
// than `room`: a figure that must be read whole gives up size before any of
// its characters. Where even the smallest is too wide, the smallest.
QFont fitted(const QFont& font, const QString& text, qreal room, qreal smallestPx, qreal spacing = 0);
// The advance given to every digit of `font`.
qreal digitAdvance(const QFont& font);

}  // namespace TabularText

}  // namespace tavlen
