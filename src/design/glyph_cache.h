#pragma once
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <functional>

namespace tavlen {

// Marks made of vector outlines (icons, vendor logos) filled once per device
// size, sub-pixel offset and colour, and drawn again as an image: filling
// the outlines anew on every frame costs far more than a blit. A painter
// that rotates or skews (rare) fills them directly. `mark` names what is
// drawn (the caller keeps marks of different kinds apart); `fill` draws it
// into a frame, antialiased, in the colour given.
namespace GlyphCache {

void paint(QPainter& painter, const QRectF& frame, quint64 mark, const QColor& color,
           const std::function<void(QPainter&, const QRectF&)>& fill);
// Rendered glyphs held now; for tests and benchmarks.
int count();

}  // namespace GlyphCache

}  // namespace tavlen
