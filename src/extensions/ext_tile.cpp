/*
 * Paints a rounded square whose look runs between an off and an on state along one animated
 * number, 0 to 1. setOn flips the flag and starts the animation; paintEvent reads its current
 * value and blends fill, border and glyph colour from it. The glyph comes from the catalog's logo
 * if there is one, else from the icon set.
 */
#include "extensions/ext_tile.h"

#include <QPainter>
#include <QPainterPath>

#include "design/icon.h"
#include "design/svg_path.h"
#include "design/t.h"
#include "service/cabinet.h"

namespace tavlen {

ExtTile::ExtTile(const QString& icon, const std::optional<QString>& brand, bool on, qreal size, QWidget* parent)
    : QWidget(parent), icon_(icon), brand_(brand), on_(on), size_(size), onAnim_(this, on ? 1 : 0) {
    setFixedSize(int(size), int(size));
}

void ExtTile::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    onAnim_.to(on ? 1 : 0, kDuration, Curve::bezier(0.2, 0, 0, 1));
}

Ph ExtTile::glyph(const QString& icon) {
    // The set has no telescope; the research plugin names one.
    const QString name = icon == QLatin1String("Telescope") ? QStringLiteral("Binoculars") : icon;
    // A name the icon set does not know gives the plug, so there is always something to draw.
    return PhIcons::fromRawValue(name).value_or(Ph::plug);
}

bool ExtTile::drawsBrand() const {
    return brand_ && Cabinet::shared().brands.contains(*brand_);
}

QSize ExtTile::sizeHint() const {
    return QSize(int(size_), int(size_));
}

void ExtTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = onAnim_.value();
    const QRectF r(0, 0, size_, size_);
    QPainterPath shape;
    shape.addRoundedRect(r, kRadius, kRadius);
    const QColor offFill = T::fg(kOffTint);
    const QColor onFill = T::brand();
    auto mix = [t](const QColor& a, const QColor& b) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                                a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
    };
    p.fillPath(shape, mix(offFill, onFill));
    if (t < 1) {
        QColor border = T::line();
        // The border fades out as the fill comes in: halfway, at t = 0.5, it has half its alpha.
        border.setAlphaF(border.alphaF() * (1 - t));
        p.setPen(QPen(border, 1));
        // Inset by half the pen's width, so the 1-wide stroke stays inside the tile.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    }
    const QColor ink = mix(T::fg(), QColor(Qt::white));
    const qreal g = size_ * kGlyph;
    const QRectF box((size_ - g) / 2, (size_ - g) / 2, g, g);
    if (drawsBrand()) {
        const SVGShape logo{Cabinet::shared().brands.value(*brand_), 24};
        p.fillPath(logo.path(box), ink);
        return;
    }
    // The weight follows on_ and so changes at once, while the ink still blends.
    Icon::paint(p, box, glyph(icon_), on_ ? PhWeight::fill : PhWeight::regular, ink);
}

}  // namespace tavlen
