/*
 * Draws a control's glass backing and its single line of text.
 */
#include "design/composer_paint.h"

#include <QFontMetricsF>

#include "design/drawn_text.h"

namespace tavlen {

namespace ComposerPaint {

void liquid(QPainter& p, const QRectF& rect, qreal radius, bool capsule, bool quiet, qreal hover) {
    Liquid::Style s;
    s.radius = radius;
    s.capsule = capsule;
    s.quiet = quiet;
    // Close to either end one look is enough, which spares the second pass whenever no hover
    // change is under way.
    if (hover <= 0.001 || hover >= 0.999) {
        s.hover = hover >= 0.999;
        Liquid::paint(p, rect, s);
        return;
    }
    const qreal base = p.opacity();
    s.hover = false;
    // Both passes scale the caller's opacity, so an outer fade still holds: a hover of 0.25 draws
    // the plain look at 0.75 of it and the hovered one at 0.25.
    p.setOpacity(base * (1 - hover));
    Liquid::paint(p, rect, s);
    s.hover = true;
    p.setOpacity(base * hover);
    Liquid::paint(p, rect, s);
    p.setOpacity(base);
}

void line(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
          Qt::Alignment align, TextFit fit) {
    QString shown = text;
    // One line: breaks in outside text must not start a second line.
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    p.setFont(font);
    p.setPen(color);
    DrawnText::line(p, rect, align, shown, fit);
}

}  // namespace ComposerPaint

}  // namespace tavlen
