#include "design/effects.h"

#include <QFontInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "design/anim.h"
#include "design/blur.h"
#include "design/drawn_text.h"
#include "design/face.h"
#include "design/fonts.h"
#include "design/kept_images.h"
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
    ticker_->setMinInterval(kFrame);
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

namespace {

// The band's light across its width: clear at both ends, whole in the middle.
QLinearGradient bandLight(const QRectF& band, const QColor& colour) {
    QLinearGradient g(band.topLeft(), band.topRight());
    g.setColorAt(0, QColor(colour.red(), colour.green(), colour.blue(), 0));
    g.setColorAt(0.5, colour);
    g.setColorAt(1, QColor(colour.red(), colour.green(), colour.blue(), 0));
    return g;
}

// The letters of a waiting line filled in the band's colour, as the band
// clipped to their outline lights them: built once for a text, size,
// colour, pixel ratio and place within a device pixel, so a frame of the
// sweep only cuts its band out of this picture (building the outline of
// the glyphs and clipping to it was most of what a frame cost).
KeptImages<QString>& keptLetters() {
    static KeptImages<QString> kept(1 << 20);
    return kept;
}

// A place within a device pixel, in steps finer than a smoothed edge shows.
constexpr double kLetterStep = 1.0 / 16;

const QImage& litLetters(const QString& text, const QFont& font, const QColor& colour, qreal dpr,
                         const QPointF& within, const QSizeF& size) {
    // The face the font resolves to: one asked for before the window's
    // faces were in place resolves to another.
    const QFontInfo face(font);
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(text)
                            .arg(font.key())
                            .arg(face.family() + u'/' + face.styleName())
                            .arg(colour.rgba(), 0, 16)
                            .arg(dpr)
                            .arg(within.x())
                            .arg(within.y());
    if (const QImage* hit = keptLetters().find(key)) return *hit;
    // Room on each side: a glyph may reach past its advance and its line.
    const int pad = int(std::ceil(dpr));
    const QSize pixels(int(std::ceil(size.width() * dpr)) + 2 * pad + 1, int(std::ceil(size.height() * dpr)) + 2 * pad + 1);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.translate(within + QPointF(pad, pad));
        ip.scale(dpr, dpr);
        QPainterPath glyphs;
        glyphs.addText(QPointF(0, QFontMetricsF(font).ascent()), font, text);
        ip.fillPath(glyphs, colour);
    }
    return keptLetters().keep(key, std::move(image));
}

}  // namespace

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

    // The band: the lit letters under it, faded in and out across it.
    const QRectF band(topLeft.x() + bandLeft(w, phase), topLeft.y(), 0.6 * w, h);
    const QColor fg = T::fg();
    const QTransform world = p.worldTransform();
    if (world.type() > QTransform::TxTranslate) {
        // Scaled or turned: the letters' outline itself is the clip.
        QPainterPath glyphs;
        glyphs.addText(topLeft + QPointF(0, fm.ascent()), font, text);
        p.setClipPath(glyphs);
        p.fillRect(band, bandLight(band, fg));
        p.restore();
        return;
    }
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Where the text starts on the device: a whole pixel and a remainder.
    const QPointF device = world.map(topLeft) * dpr;
    const QPointF whole(std::floor(device.x()), std::floor(device.y()));
    const QPointF within(std::floor((device.x() - whole.x()) / kLetterStep) * kLetterStep,
                         std::floor((device.y() - whole.y()) / kLetterStep) * kLetterStep);
    const QImage& letters = litLetters(text, font, fg, dpr, within, QSizeF(w, h));
    const int pad = int(std::ceil(dpr));
    // The letters' picture starts `pad` device pixels above and left of the text.
    const QPointF origin(whole.x() - pad, whole.y() - pad);
    const QRectF bandDevice(world.map(band.topLeft()) * dpr, band.size() * dpr);
    const QRect cut = bandDevice.translated(-origin).toAlignedRect().intersected(letters.rect());
    if (!cut.isEmpty()) {
        QImage lit = letters.copy(cut);
        {
            QPainter lp(&lit);
            lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            const QRectF local = bandDevice.translated(-origin - QPointF(cut.topLeft()));
            lp.fillRect(lit.rect(), bandLight(local, Qt::black));
        }
        lit.setDevicePixelRatio(dpr);
        p.setWorldTransform(QTransform());
        p.drawImage(QPointF((origin.x() + cut.left()) / dpr, (origin.y() + cut.top()) / dpr), lit);
    }
    p.restore();
}

void Shimmer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QPointF(0, 0), text_, size_, phase(FaceMotion::now()));
}

}  // namespace tavlen
