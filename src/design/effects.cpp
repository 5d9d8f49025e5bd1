#include "design/effects.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "design/anim.h"
#include "design/blur.h"
#include "design/drawn_text.h"
#include "design/face.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

namespace {

constexpr qreal kCapsuleRadius = 999;

struct ShadowSpec {
    double opacity, radius, dy;
};
constexpr ShadowSpec kDarkShadow{0.35, 10, 6};
constexpr ShadowSpec kLightShadow{0.06, 8, 4};

QColor withAlpha(QRgb rgb, double a) {
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(float(a));
    return c;
}

QPainterPath shape(const QRectF& r, qreal radius) {
    const qreal rr = std::min({radius, r.width() / 2, r.height() / 2});
    QPainterPath p;
    p.addRoundedRect(r, rr, rr);
    return p;
}

}  // namespace

qreal Liquid::cornerRadius(const Style& style) {
    return style.capsule ? kCapsuleRadius : style.radius;
}

QColor Liquid::fill(const Style& s, bool dark) {
    if (s.quiet) return s.hover ? withAlpha(dark ? 0xF2F2F3 : 0x111111, 0.06) : QColor(Qt::transparent);
    if (dark) return withAlpha(0xFFFFFF, s.hover ? 0.06 : 0.035);
    return withAlpha(0x111111, s.hover ? 0.07 : 0.04);
}

QColor Liquid::border(const Style& s, bool dark) {
    if (s.quiet) return Qt::transparent;
    return dark ? withAlpha(0xFFFFFF, 0.07) : withAlpha(0x111111, 0.07);
}

bool Liquid::hasEdgeLight(const Style& s, bool dark) {
    return dark && !s.quiet;
}

qreal Liquid::shadowMargin(bool dark) {
    const ShadowSpec s = dark ? kDarkShadow : kLightShadow;
    return Blur::margin(s.radius) + s.dy;
}

void Liquid::paint(QPainter& p, const QRectF& rect, const Style& style) {
    paint(p, rect, style, Theme::dark());
}

void Liquid::paint(QPainter& p, const QRectF& rect, const Style& style, bool dark) {
    if (rect.isEmpty()) return;
    const qreal radius = cornerRadius(style);
    const QPainterPath r = shape(rect, radius);
    const QColor fillColour = fill(style, dark);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // The shadow of the whole backing: like any drop shadow it takes the
    // backing's own coverage, so the faint glass casts a faint shadow.
    if (!style.quiet) {
        const ShadowSpec s = dark ? kDarkShadow : kLightShadow;
        const double coverage = std::min(1.0, double(fillColour.alphaF()) + double(border(style, dark).alphaF()));
        const QTransform dt = p.deviceTransform();
        const qreal dpr = dt.type() <= QTransform::TxScale && dt.m11() > 0 ? dt.m11() : 1.0;
        const QPainterPath local = shape(QRectF(QPointF(0, 0), rect.size()), radius);
        QPointF origin;
        const QString key = QStringLiteral("liquid:%1x%2:%3").arg(rect.width()).arg(rect.height()).arg(radius);
        const QImage shadow =
            Blur::shadow(key, local, s.radius, withAlpha(0x000000, s.opacity * coverage), dpr, &origin);
        p.drawImage(rect.topLeft() + origin + QPointF(0, s.dy), shadow);
    }
    p.fillPath(r, fillColour);

    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath edge = shape(inner, std::max<qreal>(0, radius - 0.5));
    if (border(style, dark).alpha() > 0) p.strokePath(edge, QPen(border(style, dark), 1));
    if (hasEdgeLight(style, dark)) {
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        g.setColorAt(0, withAlpha(0xFFFFFF, 0.08));
        g.setColorAt(0.5, Qt::transparent);
        g.setColorAt(1, withAlpha(0x000000, 0.25));
        p.strokePath(edge, QPen(QBrush(g), 1));
    }
    p.restore();
}

// ---- Shimmer ----------------------------------------------------------------

Shimmer::Shimmer(const QString& text, qreal size, QWidget* parent)
    : QWidget(parent), text_(text), size_(size), ticker_(new FrameTicker(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The sweep is how the line says "still working": it goes on under the
    // reduce-motion wish, and only the switch a test throws stops it.
    ticker_->setBusySign(true);
    ticker_->setEnabled(true);
}

void Shimmer::setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
}

QSize Shimmer::sizeHint() const {
    const QFontMetricsF fm(Font::inter(size_));
    return {int(std::ceil(fm.horizontalAdvance(text_))), int(std::ceil(fm.height()))};
}

bool Shimmer::isAnimating() const {
    return ticker_->isTicking();
}

double Shimmer::phase(double t) {
    return std::fmod(t, kPeriod) / kPeriod;
}

void Shimmer::paint(QPainter& p, const QPointF& topLeft, const QString& text, qreal size, double phase) {
    const QFont font = Font::inter(size);
    const QFontMetricsF fm(font);
    const qreal w = fm.horizontalAdvance(text);
    const qreal h = fm.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    p.setPen(T::muted());
    DrawnText::line(p, QRectF(topLeft, QSizeF(w, h)), Qt::AlignLeft | Qt::AlignTop, text);

    // The band, clipped to the glyphs so only the letters light up.
    QPainterPath glyphs;
    glyphs.addText(topLeft + QPointF(0, fm.ascent()), font, text);
    const QRectF band(topLeft.x() + bandLeft(w, phase), topLeft.y(), 0.6 * w, h);
    QLinearGradient g(band.topLeft(), band.topRight());
    const QColor fg = T::fg();
    g.setColorAt(0, QColor(fg.red(), fg.green(), fg.blue(), 0));
    g.setColorAt(0.5, fg);
    g.setColorAt(1, QColor(fg.red(), fg.green(), fg.blue(), 0));
    p.setClipPath(glyphs);
    p.fillRect(band, g);
    p.restore();
}

void Shimmer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QPointF(0, 0), text_, size_, phase(FaceMotion::now()));
}

}  // namespace tavlen
