#include "design/tabular_text.h"

#include <QFontMetricsF>
#include <QHash>

namespace tavlen {

namespace TabularText {

qreal digitAdvance(const QFont& font) {
    static QHash<QString, qreal> cache;
    const QString key = font.key();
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
    const QFontMetricsF fm(font);
    const qreal digit = digitAdvance(font);
    p.setFont(font);
    qreal x = origin.x();
    // Runs of non-digits are drawn whole so that their kerning survives.
    QString run;
    qreal runWidth = 0;
    auto flush = [&] {
        if (run.isEmpty()) return;
        if (spacing == 0) {
            p.drawText(QPointF(x, origin.y()), run);
            x += runWidth;
        } else {
            for (const QChar c : run) {
                p.drawText(QPointF(x, origin.y()), QString(c));
                x += fm.horizontalAdvance(c) + spacing;
            }
        }
        run.clear();
        runWidth = 0;
    };
    for (const QChar c : text) {
        if (c.isDigit()) {
            flush();
            const qreal a = fm.horizontalAdvance(c);
            p.drawText(QPointF(x + (digit - a) / 2, origin.y()), QString(c));
            x += digit + spacing;
        } else {
            run += c;
            runWidth += fm.horizontalAdvance(c);
        }
    }
    flush();
}

}  // namespace TabularText

}  // namespace tavlen
