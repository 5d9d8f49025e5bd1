/*
 * Lays out and paints a chart's legend items from left to right, wrapping them into rows. The
 * height given to a layout and the painted rows come from the same position pass, so both agree on
 * where each row breaks at a given width. Names are measured in the font that draws them.
 */
#include "overview/chart_legend.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"

namespace tavlen {

ChartLegend::ChartLegend(QList<Item> items, const Look& look, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), look_(look) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    QStringList names;
    for (const Item& it : items_) names << it.name;
    // The names are painted rather than held in child labels, so the accessible name carries them.
    setAccessibleName(names.join(QStringLiteral(", ")));
}

qreal ChartLegend::lineHeight() const {
    return std::max(look_.swatch, QFontMetricsF(Font::inter(look_.fontSize)).height());
}

qreal ChartLegend::itemWidth(const Item& it) const {
    return look_.swatch + look_.gap + QFontMetricsF(Font::inter(look_.fontSize)).horizontalAdvance(it.name);
}

// Places items greedily. With width 100, spacing 14 and items 60 and 50 wide, the second would run
// from 74 to 124, so it starts the next row. The test for x above 0 lets an item wider than the
// row keep its own row instead of leaving an empty one before it.
QList<QPointF> ChartLegend::positions(qreal width) const {
    QList<QPointF> out;
    qreal x = 0, y = 0;
    const qreal lh = lineHeight();
    for (const Item& it : items_) {
        const qreal w = itemWidth(it);
        if (x > 0 && x + w > width) {
            x = 0;
            y += lh + look_.spacing;
        }
        out.append(QPointF(x, y));
        x += w + look_.spacing;
    }
    return out;
}

int ChartLegend::heightForWidth(int w) const {
    // Returns early because last() needs a non-empty list.
    if (items_.isEmpty()) return int(look_.padBottom);
    const QList<QPointF> pos = positions(w);
    return int(std::ceil(pos.last().y() + lineHeight() + look_.padBottom));
}

QSize ChartLegend::sizeHint() const {
    qreal w = 0;
    // Spacing is counted after the last item too, so at this width the items fit on one row.
    for (const Item& it : items_) w += itemWidth(it) + look_.spacing;
    return QSize(int(std::ceil(w)), heightForWidth(int(std::ceil(w))));
}

void ChartLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = Font::inter(look_.fontSize);
    const QFontMetricsF fm(f);
    const qreal lh = lineHeight();
    const QList<QPointF> pos = positions(width());
    p.setFont(f);
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const Item& it = items_[i];
        const QPointF o = pos[i];
        p.setPen(Qt::NoPen);
        p.setBrush(it.color(it.opacity));
        p.drawRoundedRect(QRectF(o.x(), o.y() + (lh - look_.swatch) / 2, look_.swatch, look_.swatch), look_.radius,
                          look_.radius);
        p.setPen(T::muted());
        // An item wider than the widget leaves less room than its name needs, even none; the name
        // is then elided.
        const qreal room = width() - (o.x() + look_.swatch + look_.gap);
        DrawnText::at(p, QPointF(o.x() + look_.swatch + look_.gap, o.y() + (lh - fm.height()) / 2 + fm.ascent()),
                      it.name, std::max<qreal>(0, room), TextFit::elide);
    }
}

}  // namespace tavlen
