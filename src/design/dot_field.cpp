#include "design/dot_field.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

#include "design/anim.h"
#include "design/face.h"
#include "design/theme.h"

namespace tavlen {

namespace {

constexpr double kReach = 190;     // points within which dots react
constexpr double kRedFrom = 0.72;  // nearness beyond which a dot turns red
constexpr qreal kPlainRadius = 1.15;
constexpr qreal kGrowth = 1.6;
constexpr double kEase = 0.12;
constexpr QRgb kBrandRed = 0xFF2D36;

// Source-over of one antialiased disc into premultiplied pixels. Coverage
// of a pixel is taken from the distance of its centre to the circle's edge,
// which is exact enough for discs of a few pixels and far cheaper than a
// general path fill.
void stampDisc(QImage& img, double cx, double cy, double r, QRgb rgb, double alpha) {
    if (alpha <= 0 || r <= 0) return;
    const int x0 = std::max(0, int(std::floor(cx - r - 1)));
    const int x1 = std::min(img.width() - 1, int(std::ceil(cx + r + 1)));
    const int y0 = std::max(0, int(std::floor(cy - r - 1)));
    const int y1 = std::min(img.height() - 1, int(std::ceil(cy + r + 1)));
    const int sr = qRed(rgb), sg = qGreen(rgb), sb = qBlue(rgb);
    for (int y = y0; y <= y1; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const double dy = y + 0.5 - cy;
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - cx;
            const double cover = std::clamp(r + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            if (cover <= 0) continue;
            const int a = int(alpha * cover * 255 + 0.5);
            if (a == 0) continue;
            const QRgb d = line[x];
            const int inv = 255 - a;
            line[x] = qRgba((sr * a + qRed(d) * inv + 127) / 255, (sg * a + qGreen(d) * inv + 127) / 255,
                            (sb * a + qBlue(d) * inv + 127) / 255, a + (qAlpha(d) * inv + 127) / 255);
        }
    }
}

void clearBox(QImage& img, double cx, double cy, double r) {
    const int x0 = std::max(0, int(std::floor(cx - r - 1)));
    const int x1 = std::min(img.width() - 1, int(std::ceil(cx + r + 1)));
    const int y0 = std::max(0, int(std::floor(cy - r - 1)));
    const int y1 = std::min(img.height() - 1, int(std::ceil(cy + r + 1)));
    if (x1 < x0) return;
    for (int y = y0; y <= y1; ++y) std::fill_n(reinterpret_cast<QRgb*>(img.scanLine(y)) + x0, x1 - x0 + 1, QRgb(0));
}

}  // namespace

DotField::DotField(qreal pitch, std::shared_ptr<FieldPointer> pointer, QWidget* parent)
    : QWidget(parent), pitch_(pitch), pointer_(std::move(pointer)), ticker_(new FrameTicker(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ticker_->setMinInterval(kMinInterval);
    ticker_->setEnabled(!Motion::reduced());
}

bool DotField::isAnimating() const {
    return ticker_->isTicking();
}

DotField::Grid DotField::grid(const QSizeF& size, qreal pitch) {
    Grid g;
    g.columns = int(std::ceil(size.width() / pitch)) + 1;
    g.rows = int(std::ceil(size.height() / pitch)) + 1;
    g.ox = (size.width() - (g.columns - 1) * pitch) / 2;
    g.oy = (size.height() - (g.rows - 1) * pitch) / 2;
    return g;
}

double DotField::wave(int i, int j, double t) {
    const double s = std::max(0.0, std::sin(0.18 * i + 0.12 * j - 0.9 * t));
    const double s2 = s * s;
    return 0.22 * s2 * s2 * s2;
}

DotField::Dot DotField::dot(double distance, double w, double intensity) {
    const double k = 1 - distance / kReach;
    if (!(k >= 0)) return {kPlainRadius, false, (0.09 + w) * intensity};
    const qreal r = kPlainRadius + kGrowth * k;
    if (k > kRedFrom) return {r, true, (0.55 + 1.6 * (k - kRedFrom)) * intensity};
    return {r, false, (0.09 + w + 0.55 * k) * intensity};
}

double DotField::mask(qreal x, qreal y, const QSizeF& size) {
    if (size.width() <= 0 || size.height() <= 0) return 0;
    // An elliptical gradient centred at (0.5, 0.4), end radius 1.45 of the
    // width across and of the height down: opaque to 0.25, clear from 0.8.
    const double nx = (x - 0.5 * size.width()) / (1.45 * size.width());
    const double ny = (y - 0.4 * size.height()) / (1.45 * size.height());
    const double d = std::sqrt(nx * nx + ny * ny);
    if (d <= 0.25) return 1;
    if (d >= 0.8) return 0;
    return 1 - (d - 0.25) / 0.55;
}

void DotField::render(QImage& image, const QSizeF& size, qreal dpr, qreal pitch, double t, FieldPointer* pointer,
                      Style style) {
    const QSize px(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    // The dots never move, they only change size and colour, so a frame of
    // the same geometry needs clearing only around them, not everywhere.
    const QString geometry = QStringLiteral("%1x%2@%3/%4").arg(px.width()).arg(px.height()).arg(dpr).arg(pitch);
    const bool reuse = image.size() == px && image.format() == QImage::Format_ARGB32_Premultiplied &&
                       image.text(QStringLiteral("dot-field")) == geometry;
    if (!reuse) {
        image = QImage(px, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setText(QStringLiteral("dot-field"), geometry);
    }
    image.setDevicePixelRatio(dpr);
    if (pitch <= 0 || px.isEmpty()) return;

    const QRgb dotColour = style.dark ? 0xFFFFFF : 0x0A0A0A;
    const double intensity = style.dark ? 0.75 : 0.85;
    if (style.reducedMotion) t = 0;
    // 12 % of the remaining way each frame; at "no pointer" (-10000) the
    // dots are far out of reach.
    const bool near = pointer != nullptr;
    if (pointer) {
        pointer->x += (pointer->tx - pointer->x) * kEase;
        pointer->y += (pointer->ty - pointer->y) * kEase;
    }

    const Grid g = grid(size, pitch);
    const double maxRadius = (kPlainRadius + kGrowth) * dpr + 1;
    for (int j = 0; j < g.rows; ++j) {
        const qreal y = g.oy + j * pitch;
        for (int i = 0; i < g.columns; ++i) {
            const qreal x = g.ox + i * pitch;
            if (reuse) clearBox(image, x * dpr, y * dpr, maxRadius);
            const double m = mask(x, y, size);
            if (m <= 0) continue;
            const double w = style.reducedMotion ? 0 : wave(i, j, t);
            const double dist = near ? std::hypot(x - pointer->x, y - pointer->y) : kReach * 2;
            const Dot d = dot(dist, w, intensity);
            stampDisc(image, x * dpr, y * dpr, d.radius * dpr, d.red ? kBrandRed : dotColour,
                      std::min(1.0, d.opacity) * m);
        }
    }
}

void DotField::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) frameTime_ = -1;  // the theme changed: draw afresh
}

void DotField::paintEvent(QPaintEvent*) {
    const bool still = Motion::reduced() || AnimClock::instant();
    const double t = FaceMotion::now();
    const bool dark = Theme::dark();
    const qreal dpr = devicePixelRatioF();
    const bool stale = frameTime_ < 0 || dark != frameDark_ ||
                       frame_.size() != QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    // The field computes at most 30 frames a second; paints in between (the
    // clock ticks at display rate) show the last frame.
    if (stale || (!still && t - frameTime_ >= kMinInterval - 1e-3)) {
        render(frame_, size(), dpr, pitch_, t, pointer_.get(), {dark, still});
        frameTime_ = t;
        frameDark_ = dark;
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), frame_);
}

}  // namespace tavlen
