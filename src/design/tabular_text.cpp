#include "design/tabular_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>

#include "design/paint_log.h"
#include "design/units.h"
#include "service/text_cut.h"

namespace tavlen {

namespace TabularText {

// Both caches are keyed by the font itself: its hash costs far less than
// writing out its description as a key.
qreal digitAdvance(const QFont& font) {
    static QHash<QFont, qreal> cache;
    const QFont& key = font;
    if (const auto it = cache.constFind(key); it != cache.cend()) return *it;
    const QFontMetricsF fm(font);
    qreal w = 0;
    for (char c = '0'; c <= '9'; ++c) w = std::max(w, fm.horizontalAdvance(QLatin1Char(c)));
    if (cache.size() > 64) cache.clear();
    cache.insert(key, w);
    return w;
}

qreal width(const QFont& font, const QString& text, qreal spacing) {
    const QFontMetricsF fm(font);
    const qreal digit = digitAdvance(font);
    qreal w = 0;
    for (const QChar c : text) w += (c.isDigit() ? digit : fm.horizontalAdvance(c)) + spacing;
    return w;
}

namespace {

void drawGlyphs(QPainter& p, QPointF origin, const QFont& font, const QString& text, qreal spacing);

}  // namespace

void draw(QPainter& p, QPointF origin, const QFont& font, const QString& text, qreal spacing) {
    if (text.isEmpty()) return;
    if (PaintLog::on()) {
        // Drawn whole, figure by figure: its place is what it takes.
        const QFontMetricsF fm(font);
        const QRectF ink(origin.x(), origin.y() - fm.ascent(), width(font, text, spacing), fm.height());
        if (QWidget* w = PaintLog::widgetOf(p)) {
            const QRectF at = p.worldTransform().mapRect(ink);
            PaintLog::text({w, at, at, text, text, TextFit::whole, false});
        }
    }
    drawGlyphs(p, origin, font, text, spacing);
}

qreal draw(QPainter& p, QPointF origin, const QFont& font, const QString& text, qreal spacing, qreal room,
           TextFit fit) {
    if (text.isEmpty()) return 0;
    // Half a pixel of rounding between a measured text and its room.
    const qreal need = width(font, text, spacing);
    const bool cut = need > room + 0.5;
    const QString shown =
        cut ? TextCut::fitted(text, [&](const QString& s) { return width(font, s, spacing) <= room; }) : text;
    const qreal drawn = cut ? width(font, shown, spacing) : need;
    if (PaintLog::on()) {
        const QFontMetricsF fm(font);
        if (QWidget* w = PaintLog::widgetOf(p)) {
            const QTransform& t = p.worldTransform();
            const QRectF ink(origin.x(), origin.y() - fm.ascent(), drawn, fm.height());
            const QRectF box(origin.x(), ink.top(), std::max<qreal>(0, room), fm.height());
            PaintLog::text({w, t.mapRect(box), t.mapRect(ink), text, shown, fit, cut});
        }
    }
    drawGlyphs(p, origin, font, shown, spacing);
    return drawn;
}

QFont fitted(const QFont& font, const QString& text, qreal room, qreal smallestPx, qreal spacing) {
    QFont f = font;
    const qreal smallest = Units::pointsForPixels(smallestPx);
    const qreal need = width(f, text, spacing);
    if (need <= room || room <= 0 || f.pointSizeF() <= smallest) return f;
    f.setPointSizeF(std::max(smallest, f.pointSizeF() * room / need));
    // Hinting does not scale the advances quite in proportion.
    while (f.pointSizeF() > smallest && width(f, text, spacing) > room)
        f.setPointSizeF(std::max(smallest, f.pointSizeF() - 0.25));
    return f;
}

namespace {

void drawGlyphs(QPainter& p, QPointF origin, const QFont& font, const QString& text, qreal spacing) {
    // One glyph run with the positions set by hand: a run per string is far
    // cheaper than shaping each character as a text of its own.
    static QHash<QFont, QRawFont> raws;
    const QFont& key = font;
    auto it = raws.find(key);
    if (it == raws.end()) {
        if (raws.size() > 64) raws.clear();
        it = raws.insert(key, QRawFont::fromFont(font));
    }
    const QRawFont& raw = *it;
    const QList<quint32> glyphs = raw.isValid() ? raw.glyphIndexesForString(text) : QList<quint32>();
    bool complete = glyphs.size() == text.size();
    for (quint32 g : glyphs) complete = complete && g != 0;
    if (!complete) {
        // A character the face lacks (or a surrogate pair) takes the slow,
        // font-merging path.
        const QFontMetricsF fm(font);
        const qreal digit = digitAdvance(font);
        p.setFont(font);
        qreal x = origin.x();
        for (const QChar c : text) {
            const qreal a = fm.horizontalAdvance(c);
            p.drawText(QPointF(x + (c.isDigit() ? (digit - a) / 2 : 0), origin.y()), QString(c));
            x += (c.isDigit() ? digit : a) + spacing;
        }
        return;
    }
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    const qreal digit = digitAdvance(font);
    QList<QPointF> positions(glyphs.size());
    qreal x = origin.x();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const qreal a = advances[i].x();
        if (text[i].isDigit()) {
            positions[i] = QPointF(x + (digit - a) / 2, origin.y());
            x += digit + spacing;
        } else {
            positions[i] = QPointF(x, origin.y());
            x += a + spacing;
        }
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    p.drawGlyphRun(QPointF(0, 0), run);
}

}  // namespace

}  // namespace TabularText

}  // namespace tavlen
