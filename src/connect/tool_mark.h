#pragma once
#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace tavlen {

// One external tool's logo from the design system's table, filled into a
// square. Layers that follow the foreground, and gradient layers too, take
// `foreground`; an id without a logo draws nothing.
namespace ToolMark {
// Whether the design system has a logo for `id`.
bool exists(const QString& id);
void paint(QPainter& p, const QRectF& square, const QString& id, const QColor& foreground);
}  // namespace ToolMark

}  // namespace tavlen
