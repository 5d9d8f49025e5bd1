#include "design/dot_field.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>

#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "design/anim.h"
#include "design/face.h"
#include "design/solid_cover.h"
#include "design/theme.h"

namespace tavlen {

namespace {

constexpr double kReach = 190;     // points within which dots react
constexpr double kRedFrom = 0.72;  // nearness beyond which a dot turns red
constexpr qreal kPlainRadius = 1.15;
constexpr qreal kGrowth = 1.6;
constexpr double kEase = 0.12;
constexpr QRgb kBrandRed = 0xFF2D36;

constexpr double kTurn = 2 * M_PI;
// Radii are kept in sixteenths of a device pixel and a dot's place within
// its pixel in eighths: finer than either shows, and coarse enough that a
// look that has settled compares equal from frame to frame.
constexpr double kRadiusSteps = 16;
constexpr double kPlaceSteps = 8;
// How many unchanged dots between two changed ones in a row still join
// them into one repainted part.
constexpr int kJoinGap = 10;

// The coverage of one antialiased disc, taken from the distance of each
// pixel's centre to the circle's edge: exact enough for discs of a few
// pixels. Made once per radius and place within the pixel, then stamped.
struct Sprite {
    int x0 = 0, y0 = 0;  // top-left, relative to the pixel holding the centre
    int w = 0, h = 0;
    std::vector<uchar> cover;
};

Sprite makeSprite(double fx, double fy, double r) {
    Sprite s;
    s.x0 = int(std::floor(fx - r - 1));
    s.y0 = int(std::floor(fy - r - 1));
    s.w = int(std::ceil(fx + r + 1)) - s.x0 + 1;
    s.h = int(std::ceil(fy + r + 1)) - s.y0 + 1;
    s.cover.resize(size_t(s.w) * s.h);
    for (int y = 0; y < s.h; ++y) {
        const double dy = s.y0 + y + 0.5 - fy;
        for (int x = 0; x < s.w; ++x) {
            const double dx = s.x0 + x + 0.5 - fx;
            const double c = std::clamp(r + 0.5 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            s.cover[size_t(y) * s.w + x] = uchar(std::lround(c * 255));
        }
    }
    // Only the pixels the disc reaches: they are all a change of its look
    // has to draw and repaint.
    int left = s.w, right = -1, top = s.h, bottom = -1;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.cover[size_t(y) * s.w + x]) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return Sprite{};
    Sprite t;
    t.x0 = s.x0 + left;
    t.y0 = s.y0 + top;
    t.w = right - left + 1;
    t.h = bottom - top + 1;
    t.cover.resize(size_t(t.w) * t.h);
    for (int y = 0; y < t.h; ++y)
        std::copy_n(s.cover.data() + size_t(top + y) * s.w + left, t.w, t.cover.data() + size_t(y) * t.w);
    return t;
}

// The wave's brightening for the sine of its angle at a dot.
double waveOf(double sine) {
    const double s = std::max(0.0, sine);
    const double s2 = s * s;
    return 0.22 * s2 * s2 * s2;
}

double waveAt(double angle) {
    return waveOf(std::sin(angle));
}

// A dot's look as drawn: radius step, red or not, and opacity out of 255.
// Zero is a dot not drawn at all.
quint32 lookKey(int radius, bool red, int alpha) {
    return alpha <= 0 ? 0 : quint32(radius) << 9 | quint32(red) << 8 | quint32(alpha);
}

}  // namespace

// What the field's image holds: the geometry it was made for, each dot's
// place and fade towards the edges (fixed for a geometry), the look each dot
// was last stamped with and the pixels that look covers, and the sprites
// made so far.
struct DotField::Frame {
    QImage image;
    QRgb bg = 0;  // what the field lies on, in its image: nothing shows through it
    QSize px;
    qreal dpr = 0, pitch = 0;
    QSizeF size;
    Grid grid{0, 0, 0, 0};
    std::vector<float> masks;
    std::vector<double> placeSin, placeCos;
    std::vector<quint32> drawn;
    std::vector<QRect> areas;
    std::vector<QRect> changed;  // a frame's repainted parts, kept for the next
    // By radius step and place within the pixel; made when first needed.
    std::vector<std::optional<Sprite>> sprites;

    bool fits(const QSizeF& s, qreal r, qreal p) const {
        return !image.isNull() && size == s && dpr == r && pitch == p;
    }
    void reset(const QSizeF& s, qreal r, qreal p, bool dark) {
        bg = T::bg.resolve(dark).rgb();
        size = s;
        dpr = r;
        pitch = p;
        px = QSize(int(std::ceil(s.width() * r)), int(std::ceil(s.height() * r)));
        image = QImage(px.isEmpty() ? QSize(1, 1) : px, QImage::Format_RGB32);
        image.fill(bg);
        image.setDevicePixelRatio(r);
        grid = p > 0 ? DotField::grid(s, p) : Grid{0, 0, 0, 0};
        masks.assign(size_t(std::max(0, grid.columns * grid.rows)), 0.f);
        for (int j = 0; j < grid.rows; ++j)
            for (int i = 0; i < grid.columns; ++i)
                masks[size_t(j) * grid.columns + i] = float(mask(grid.ox + i * p, grid.oy + j * p, s));
        drawn.assign(masks.size(), 0);
        areas.assign(masks.size(), QRect());
        // The wave's angle at a dot is its place less the phase: from the
        // place's sine and cosine, a frame's sine is two products.
        placeSin.resize(masks.size());
        placeCos.resize(masks.size());
        for (int j = 0; j < grid.rows; ++j)
            for (int i = 0; i < grid.columns; ++i) {
                const double a = 0.18 * i + 0.12 * j;
                placeSin[size_t(j) * grid.columns + i] = std::sin(a);
                placeCos[size_t(j) * grid.columns + i] = std::cos(a);
            }
    }
    const Sprite& sprite(double cx, double cy, int radius) {
        const int fx = int(std::floor((cx - std::floor(cx)) * kPlaceSteps));
        const int fy = int(std::floor((cy - std::floor(cy)) * kPlaceSteps));
        const size_t key = (size_t(radius) * kPlaceSteps + fx) * kPlaceSteps + fy;
        if (key >= sprites.size()) sprites.resize(key + 1);
        if (!sprites[key]) sprites[key] = makeSprite(fx / kPlaceSteps, fy / kPlaceSteps, radius / kRadiusSteps);
        return *sprites[key];
    }
    // The pixels a dot of this look covers, in device pixels; none for a
    // dot not drawn.
    QRect extent(double cx, double cy, quint32 look) {
        if (!look) return {};
        const Sprite& s = sprite(cx, cy, int(look >> 9));
        return QRect(int(std::floor(cx)) + s.x0, int(std::floor(cy)) + s.y0, s.w, s.h);
    }
    // The image's pixels, taken once a frame: a writable scan line asks the
    // image whether it is shared every time.
    QRgb* line(uchar* bits, qsizetype stride, int y) const { return reinterpret_cast<QRgb*>(bits + y * stride); }
    // The dot's area in one pass: the background where its disc does not
    // reach, its colour over the background where it does.
    void stamp(uchar* bits, qsizetype stride, double cx, double cy, quint32 look, QRgb rgb, const QRect& area) {
        const Sprite* s = look ? &sprite(cx, cy, int(look >> 9)) : nullptr;
        const int alpha = int(look & 0xFF);
        const int ox = int(std::floor(cx)) + (s ? s->x0 : 0), oy = int(std::floor(cy)) + (s ? s->y0 : 0);
        const int br = qRed(bg), bgn = qGreen(bg), bb = qBlue(bg);
        const int dr = qRed(rgb) - br, dg = qGreen(rgb) - bgn, db = qBlue(rgb) - bb;
        auto mix = [](int base, int d, int a) { return base + (d * a + (d < 0 ? -127 : 127)) / 255; };
        for (int y = area.top(); y <= area.bottom(); ++y) {
            QRgb* row = line(bits, stride, y);
            const int sy = y - oy;
            if (!s || sy < 0 || sy >= s->h) {
                std::fill_n(row + area.left(), area.width(), bg);
                continue;
            }
            const uchar* cover = s->cover.data() + size_t(sy) * s->w;
            for (int x = area.left(); x <= area.right(); ++x) {
                const int sx = x - ox;
                const int a = sx < 0 || sx >= s->w ? 0 : (cover[sx] * alpha + 127) / 255;
                row[x] = a == 0 ? bg : qRgb(mix(br, dr, a), mix(bgn, dg, a), mix(bb, db, a));
            }
        }
    }
    // One frame at time t. Redraws the dots whose look changed and, when
    // `changed` is given, adds the pixels they covered and cover to it
    // (logical coordinates): row by row from the top, each row from the left
    // and its parts sharing their top and bottom, the bands a region is
    // made of.
    void draw(double t, FieldPointer* pointer, Style style, std::vector<QRect>* changed) {
        const QRgb dotColour = style.dark ? 0xFFFFFF : 0x0A0A0A;
        const double intensity = style.dark ? 0.75 : 0.85;
        // 12 % of the remaining way each frame; at "no pointer" (-10000) the
        // dots are far out of reach.
        if (pointer) {
            pointer->x += (pointer->tx - pointer->x) * kEase;
            pointer->y += (pointer->ty - pointer->y) * kEase;
        }
        if (pitch <= 0 || px.isEmpty()) return;
        const double phase = style.reducedMotion ? 0 : wavePhase(t);
        const double phaseSin = std::sin(phase), phaseCos = std::cos(phase);
        int runRow = -1, runEnd = -2;
        uchar* bits = image.bits();
        const qsizetype stride = image.bytesPerLine();
        for (int j = 0; j < grid.rows; ++j) {
            const size_t rowStart = changed ? changed->size() : 0;
            const qreal y = grid.oy + j * pitch;
            for (int i = 0; i < grid.columns; ++i) {
                const qreal x = grid.ox + i * pitch;
                const size_t n = size_t(j) * grid.columns + i;
                const double m = masks[n];
                quint32 look = 0;
                Dot d{0, false, 0};
                int radius = 0, alpha = 0;
                if (m > 0) {
                    const double w =
                        style.reducedMotion ? 0 : waveOf(placeSin[n] * phaseCos - placeCos[n] * phaseSin);
                    // Most dots are out of the pointer's reach on either axis.
                    const bool reach =
                        pointer && std::abs(x - pointer->x) < kReach && std::abs(y - pointer->y) < kReach;
                    const double dist = reach ? std::hypot(x - pointer->x, y - pointer->y) : kReach * 2;
                    d = dot(dist, w, intensity);
                    radius = int(std::lround(d.radius * dpr * kRadiusSteps));
                    alpha = int(std::lround(std::min(1.0, d.opacity) * m * 255));
                    look = lookKey(radius, d.red, alpha);
                }
                if (look == drawn[n]) continue;
                const double cx = x * dpr, cy = y * dpr;
                // What the old look covered and the new one covers.
                const QRect now = extent(cx, cy, look);
                const QRect sq = (areas[n] | now) & image.rect();
                drawn[n] = look;
                areas[n] = now;
                if (sq.isEmpty()) continue;
                stamp(bits, stride, cx, cy, look, d.red ? kBrandRed : dotColour, sq);
                if (changed) {
                    const QRect logical =
                        QRectF(sq.left() / dpr, sq.top() / dpr, sq.width() / dpr, sq.height() / dpr).toAlignedRect();
                    // Changed dots close together in a row are one part: fewer parts
                    // cost less to repaint and to put on the screen than the few
                    // unchanged pixels between them.
                    if (!changed->empty() && runRow == j && i - runEnd <= kJoinGap + 1)
                        changed->back() |= logical;
                    else
                        changed->push_back(logical);
                    runRow = j;
                    runEnd = i;
                }
            }
            if (changed && changed->size() > rowStart) {
                int top = INT_MAX, bottom = INT_MIN;
                for (size_t k = rowStart; k < changed->size(); ++k) {
                    top = std::min(top, (*changed)[k].top());
                    bottom = std::max(bottom, (*changed)[k].bottom());
                }
                for (size_t k = rowStart; k < changed->size(); ++k) {
                    (*changed)[k].setTop(top);
                    (*changed)[k].setBottom(bottom);
                }
            }
        }
    }
};

DotField::DotField(qreal pitch, std::shared_ptr<FieldPointer> pointer, QWidget* parent)
    : QWidget(parent),
      pitch_(pitch),
      pointer_(std::move(pointer)),
      ticker_(new FrameTicker(this)),
      frame_(std::make_unique<Frame>()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ticker_->setMinInterval(kMinInterval);
    ticker_->onFrame([this](double) { step(FaceMotion::now()); });
    // Built with reduced motion too: the ticker waits while the clock is
    // instant and starts when motion comes back.
    ticker_->setEnabled(true);
}

DotField::~DotField() = default;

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

double DotField::wavePhase(double t) {
    const double p = std::fmod(0.9 * std::fmod(t, kTurn / 0.9), kTurn);
    return p < 0 ? p + kTurn : p;
}

double DotField::wave(int i, int j, double t) {
    return waveAt(0.18 * i + 0.12 * j - wavePhase(t));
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
    Frame f;
    f.reset(size, dpr, pitch, style.dark);
    if (style.reducedMotion) t = 0;
    f.draw(t, pointer, style, nullptr);
    image = std::move(f.image);
}

bool DotField::stale(qreal dpr) const {
    const bool still = Motion::reduced() || AnimClock::instant();
    return !fresh_ || Theme::dark() != frameDark_ || still != frameStill_ ||
           !frame_->fits(QSizeF(size()), dpr, pitch_);
}

void DotField::step(double t) {
    // A frame on a changed geometry or theme starts from a clear image and
    // repaints the whole field. A screen of another pixel ratio repaints
    // the field whole, and its paint makes the frame afresh: asking the
    // widget for its ratio looks its screen up, on every frame.
    if (stale(frame_->dpr)) {
        fresh_ = false;
        update();
        return;
    }
    // The frame is opaque, so while nothing fades the page it lies on, the
    // page under it need not be painted for a frame at all. A page fading
    // in has the one it replaces painted under it: then it is painted as
    // any other.
    bool fading = false;
    for (const QWidget* w = parentWidget(); w && !fading; w = w->parentWidget()) fading = w->graphicsEffect();
    if (fading == testAttribute(Qt::WA_OpaquePaintEvent)) setAttribute(Qt::WA_OpaquePaintEvent, !fading);
    std::vector<QRect>& changed = frame_->changed;
    changed.clear();
    frame_->draw(t, pointer_.get(), {frameDark_, false}, &changed);
    const bool following =
        pointer_ && (std::abs(pointer_->tx - pointer_->x) > 0.5 || std::abs(pointer_->ty - pointer_->y) > 0.5);
    ticker_->setMinInterval(following ? kMinInterval : kRestingInterval);
    if (changed.empty()) return;
    // The parts come as the bands a region is made of: taken as they are.
    QRegion region;
    region.setRects(changed.data(), int(changed.size()));
    if (cover_) region -= cover_();
    // Cards of the window's other layers over the field (the help panel's)
    // hide it as its own boxes do.
    region -= SolidCover::over(this);
    if (!region.isEmpty()) update(region);
}

void DotField::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) {  // the theme changed: draw afresh
        fresh_ = false;
        update();
    }
}

void DotField::paintEvent(QPaintEvent* e) {
    if (stale(devicePixelRatioF())) {
        const bool still = Motion::reduced() || AnimClock::instant();
        frameDark_ = Theme::dark();
        frameStill_ = still;
        frame_->reset(QSizeF(size()), devicePixelRatioF(), pitch_, frameDark_);
        frame_->draw(still ? 0 : FaceMotion::now(), pointer_.get(), {frameDark_, still}, nullptr);
        fresh_ = true;
    }
    QPainter p(this);
    // Part by part, for the same reason as the dots are kept apart: one
    // copy through a clip of many parts wakes the paint engine's helper
    // threads many times over.
    const QImage& image = frame_->image;
    const qreal dpr = image.devicePixelRatio();
    for (const QRect& r : e->region())
        p.drawImage(QRectF(r), image, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
}

}  // namespace tavlen
