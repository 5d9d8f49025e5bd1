#pragma once
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace tavlen {

// The 40-point square that stands for an external coding tool: a tinted
// box with its border and the tool's mark; two or three logos as round
// badges (the first above the centre, the next below left and right); the
// product's own tool shows the face; a tool without logos shows the box.
namespace ToolLogoTile {
inline constexpr qreal kSide = 40, kRadius = 11, kFace = 30, kMark = 22;
inline constexpr qreal kBadge = 18, kBadgeMark = 11, kBadgeOffset = 8;
// The logo ids shown for a tool id, in order (empty for an id without a row).
QStringList ids(const QString& tool);
// Paints the tile into `frame` (its top-left corner, kSide square).
void paint(QPainter& p, const QPointF& topLeft, const QString& tool);
}  // namespace ToolLogoTile

}  // namespace tavlen
