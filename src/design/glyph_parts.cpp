/*
 * Stores a layout's glyphs with a padded ink box for each, then redraws those whose box meets a
 * given part. paint() works from the lists take() filled, not from the layout, and one index
 * addresses a glyph in all three lists of a run.
 */
#include "design/glyph_parts.h"

#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

namespace tavlen {

namespace {
// Room around a glyph's outline for its antialiased edge and where the
// engine rounds its place.
constexpr qreal kEdge = 2;
}  // namespace

void GlyphParts::take(const QTextLayout& layout) {
    runs_.clear();
    ink_ = QRectF();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        Run r{run, run.glyphIndexes(), run.positions(), {}};
        const QRawFont font = run.rawFont();
        for (qsizetype i = 0; i < r.glyphs.size(); ++i) {
            const QRectF ink =
                font.boundingRect(r.glyphs[i]).translated(r.positions[i]).adjusted(-kEdge, -kEdge, kEdge, kEdge);
            r.inks << ink;
            ink_ |= ink;
        }
        runs_ << r;
    }
}

void GlyphParts::paint(QPainter& p, const QPointF& at, const QRectF& part) const {
    // Ink boxes are measured from the layout's origin: with at (10, 20), a part at (15, 20)
    // becomes (5, 0).
    const QRectF local = part.translated(-at);
    QList<quint32> glyphs;
    QList<QPointF> positions;
    for (const Run& r : runs_) {
        glyphs.clear();
        positions.clear();
        for (qsizetype i = 0; i < r.glyphs.size(); ++i)
            if (r.inks[i].intersects(local)) {
                glyphs << r.glyphs[i];
                positions << r.positions[i];
            }
        if (glyphs.isEmpty()) continue;
        // The copy keeps the run's font; indexes and positions are replaced together to stay
        // paired.
        QGlyphRun some = r.run;
        some.setGlyphIndexes(glyphs);
        some.setPositions(positions);
        p.drawGlyphRun(at, some);
    }
}

}  // namespace tavlen
