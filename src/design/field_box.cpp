/*
 * Draws a text field's box and gives the editor on top a see-through palette, so the two read as
 * one control.
 */
#include "design/field_box.h"

#include <QPainter>
#include <QWidget>

#include "design/paint_log.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

void FieldBox::paint(QPainter& p, const QRectF& r, qreal radius, const QColor& border) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(T::bg());
    p.drawRoundedRect(r, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(border, 1));
    // A one-pixel pen straddles its path, so the half-pixel inset keeps the line inside r: with
    // edges at 0 and 100 it covers 0 to 1 and 99 to 100.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    PaintLog::box(p, r);
}

void FieldBox::paletteForEditor(QWidget* editor) {
    QPalette p = Theme::palette();
    for (auto g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, Qt::transparent);
        p.setColor(g, QPalette::Window, Qt::transparent);
        p.setColor(g, QPalette::Text, T::fg());
        p.setColor(g, QPalette::PlaceholderText, T::muted(0.7));
    }
    editor->setPalette(p);
}

}  // namespace tavlen
