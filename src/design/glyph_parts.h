#pragma once

// The glyphs of a laid-out text, each with the box it inks, so that a
// repaint of a few small parts draws only the glyphs that meet them: a whole
// layout drawn again for every part of a repaint looks every glyph up every
// time.

#include <QGlyphRun>
#include <QList>
#include <QRectF>

class QPainter;
class QTextLayout;

namespace tavlen {

class GlyphParts {
public:
    // Takes the glyphs of `layout` as it is laid out now; take them again
    // after it is laid out again.
    void take(const QTextLayout& layout);
    // The box all the glyphs ink, from the layout's origin.
    QRectF ink() const { return ink_; }
    // Draws in the painter's pen the glyphs of the layout drawn at `at`
    // whose ink meets `part`.
    void paint(QPainter& p, const QPointF& at, const QRectF& part) const;

private:
    struct Run {
        QGlyphRun run;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        QList<QRectF> inks;
    };
    QList<Run> runs_;
    QRectF ink_;
};

}  // namespace tavlen
