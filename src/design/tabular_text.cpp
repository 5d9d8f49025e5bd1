#include "design/tabular_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>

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

void draw(QPainter& p, QPointF origin, const QFont& font, const QString& text, qreal spacing) {
    if (text.isEmpty()) return;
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

}  // namespace TabularText

}  // namespace tavlen
