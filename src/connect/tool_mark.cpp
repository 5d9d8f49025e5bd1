/*
 * Looks up a logo by its id and paints it in one colour family, or logs the id when there is none.
 */
#include "connect/tool_mark.h"

#include "design/logos.h"
#include "design/paint_log.h"

namespace tavlen {

bool ToolMark::exists(const QString& id) {
    return ToolLogos::logo(id).has_value();
}

void ToolMark::paint(QPainter& p, const QRectF& square, const QString& id, const QColor& foreground) {
    auto logo = ToolLogos::logo(id);
    if (!logo) {
        // The square is mapped through the painter's transform, so the log entry tells where the
        // gap is, not the local coordinates.
        PaintLog::mark(
            {PaintLog::widgetOf(p), p.worldTransform().mapRect(square), id, QStringLiteral("has no drawing")});
        return;
    }
    // A tile is one colour family: gradients are drawn in the foreground.
    for (LogoLayer& layer : logo->layers)
        if (layer.fill.kind == LogoFill::Kind::gradient) layer.fill = LogoFill::current();
    Logos::paint(p, square, logo->box, logo->layers, foreground);
}

}  // namespace tavlen
