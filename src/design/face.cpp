#include "design/face.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

#include "design/anim.h"
#include "design/blur.h"
#include "design/kept_images.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

namespace {

constexpr double kTau = 2 * M_PI;
// Seconds from 1970-01-01 to 2001-01-01, the face's time origin.
constexpr double kReferenceEpoch = 978307200.0;

constexpr QRgb kDiscInner = 0xFF2A2A2E;
constexpr QRgb kDiscOuter = 0xFF0D0D0F;
constexpr int kGlowR = 0xFF, kGlowG = 0x6B, kGlowB = 0x6B;
constexpr double kInnerGlowOpacity = 0.9;
constexpr double kRimOpacity = 0.08;
constexpr double kShadowOpacity = 0.14;

constexpr std::pair<double, QPointF> kIdleFrames[] = {
    {0, {0, 0}},      {0.28, {0, 0}},   {0.34, {6, -2}}, {0.50, {6, -2}},
    {0.56, {-6, -1}}, {0.72, {-6, -1}}, {0.78, {0, 0}},  {1.0, {0, 0}},
};
constexpr std::pair<double, QPointF> kThinkingFrames[] = {
    {0, {-6, -5}},
    {0.5, {6, -5}},
    {1.0, {-6, -5}},
};

double floatOffset(double t) {
    return -1.25 * (1 - std::cos(kTau * t / 6));
}
double pulse(double t) {
    return (1 - std::cos(kTau * t / 1.6)) / 2;
}

// The disc with its rim and red shadow never changes for a size, so it is
// drawn once per size and pixel ratio.
const QImage& discImage(double size, qreal dpr, QPointF* origin) {
    struct Entry {
        QImage image;
        QPointF origin;
    };
    // Asked for on every paint of a face: found by its numbers, no text.
    static QHash<std::pair<qint64, qint64>, Entry> cache;
    const std::pair<qint64, qint64> key(qRound64(size * 1024), qRound64(dpr * 1024));
    auto it = cache.find(key);
    if (it == cache.end()) {
        const double halo = TavlenFace::halo(size);
        const double side = size + 2 * halo;
        QImage img(int(std::ceil(side * dpr)), int(std::ceil(side * dpr)), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        img.setDevicePixelRatio(dpr);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF disc(halo, halo, size, size);
            QPainterPath circle;
            circle.addEllipse(QRectF(0, 0, size, size));
            QPointF shadowAt;
            const QImage shadow = Blur::shadow(QStringLiteral("face-disc:%1").arg(size), circle, 0.25 * size,
                                               T::red.resolve(true, kShadowOpacity), dpr, &shadowAt);
            p.drawImage(disc.topLeft() + shadowAt, shadow);
            // The shadow is cast by the disc, not seen through it.
            QRadialGradient g(disc.left() + 0.5 * size, disc.top() + 0.4 * size, 0.78 * size);
            g.setColorAt(0, QColor::fromRgba(kDiscInner));
            g.setColorAt(0.7, QColor::fromRgba(kDiscOuter));
            g.setColorAt(1, QColor::fromRgba(kDiscOuter));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(disc);
            // A 1-point rim inside the edge.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(255, 255, 255, int(std::lround(255 * kRimOpacity))), 1));
            p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        if (cache.size() > 32) cache.clear();
        it = cache.insert(key, {img, QPointF(-halo, -halo)});
    }
    *origin = it->origin;
    return it->image;
}

void fillEyes(QPainter& p, const FaceMotion::Values& v, double u) {
    const auto [left, right] = FaceMotion::eyes(v);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (const QRectF& unit : {left, right}) {
        const QRectF r(unit.x() * u, unit.y() * u, unit.width() * u, unit.height() * u);
        const double radius = std::min(r.width(), r.height()) / 2;
        p.drawRoundedRect(r, radius, radius);
    }
}

// Where the eyes of one frame go: the band of the frame that can hold them
// and their glow, in device pixels, and the values they are drawn with.
struct EyesPlace {
    FaceMotion::Values v;
    double u = 0, dpr = 1;
    double sigmaOuter = 0, sigmaInner = 0;
    QPoint origin;  // device pixel of the band's top-left corner
    QSize size;
    QPointF shapes;  // where the frame's corner falls in the band, in device pixels
};

// A quarter of a device pixel is finer than the eyes' soft edges show, and
// lets the eyes of a face at rest come from a few kept pictures.
constexpr double kPlaceStep = 0.25;

EyesPlace placeEyes(const QRectF& frame, double t, FaceState state, double dpr) {
    EyesPlace e;
    e.u = frame.width() / 100;
    e.dpr = dpr;
    e.v = FaceMotion::values(t, state);
    e.sigmaOuter = Blur::sigmaFor(e.v.outerGlow * e.u) * dpr;
    e.sigmaInner = Blur::sigmaFor(e.v.innerGlow * e.u) * dpr;
    const int pad = int(std::ceil(3 * e.sigmaOuter)) + 2;
    const QPointF shift(e.v.glance.x() * e.u, (e.v.floatY + e.v.glance.y()) * e.u);
    const auto [left, right] = FaceMotion::eyes(e.v);
    const QRectF eyesUnits = left.united(right);
    // The frame's corner after the shift, in device pixels: the band starts
    // at a whole pixel and the shapes sit at its remainder, in steps.
    const QPointF corner = (frame.topLeft() + shift) * dpr;
    const QPointF whole(std::floor(corner.x()), std::floor(corner.y()));
    const QPointF rest(std::floor((corner.x() - whole.x()) / kPlaceStep) * kPlaceStep,
                       std::floor((corner.y() - whole.y()) / kPlaceStep) * kPlaceStep);
    const QPointF topLeft(eyesUnits.x() * e.u * dpr, eyesUnits.y() * e.u * dpr);
    const QPointF bottomRight(eyesUnits.right() * e.u * dpr, eyesUnits.bottom() * e.u * dpr);
    const int x0 = int(std::floor(topLeft.x() + rest.x())) - pad;
    const int y0 = int(std::floor(topLeft.y() + rest.y())) - pad;
    const int x1 = int(std::ceil(bottomRight.x() + rest.x())) + pad;
    const int y1 = int(std::ceil(bottomRight.y() + rest.y())) + pad;
    e.origin = QPoint(int(whole.x()) + x0, int(whole.y()) + y0);
    e.size = QSize(x1 - x0, y1 - y0);
    e.shapes = rest - QPointF(x0, y0);
    return e;
}

// The eyes with their two glows: the white inner glow is cast by the eyes,
// then the red outer glow by the eyes and that inner glow together.
QImage renderEyes(const EyesPlace& e) {
    const int w = e.size.width(), h = e.size.height();
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter mp(&mask);
        mp.setRenderHint(QPainter::Antialiasing);
        mp.translate(e.shapes);
        mp.scale(e.dpr, e.dpr);
        fillEyes(mp, e.v, e.u);
    }
    const QImage inner = Blur::blurred(mask, e.sigmaInner);
    // Alpha of the white layer: the eyes over their inner glow.
    QImage white(w, h, QImage::Format_Alpha8);
    for (int y = 0; y < h; ++y) {
        const uchar* m = mask.constScanLine(y);
        const uchar* g = inner.constScanLine(y);
        uchar* o = white.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int gi = int(g[x] * kInnerGlowOpacity + 0.5);
            o[x] = uchar(m[x] + (gi * (255 - m[x]) + 127) / 255);
        }
    }
    const QImage outer = Blur::blurred(white, e.sigmaOuter);
    const int glow = int(std::lround(e.v.glowOpacity * 256));
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        const uchar* a1 = white.constScanLine(y);
        const uchar* og = outer.constScanLine(y);
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = a1[x];
            const int ro = (og[x] * glow) >> 8;              // red glow alpha
            const int under = (ro * (255 - a) + 127) / 255;  // the part not covered by white
            const int alpha = a + under;
            o[x] = qRgba(a + (under * kGlowR) / 255, a + (under * kGlowG) / 255, a + (under * kGlowB) / 255, alpha);
        }
    }
    out.setDevicePixelRatio(e.dpr);
    return out;
}

// What one frame's picture of the eyes is made of, in the steps pictures
// are told apart by.
std::array<qint64, 11> pictureOf(const EyesPlace& e) {
    auto q = [](double x) { return qRound64(x * 10000); };
    return {q(e.u),
            q(e.dpr),
            q(e.v.widthFactor),
            q(e.v.leftHeight),
            q(e.v.rightHeight),
            q(e.v.glowOpacity),
            q(e.v.outerGlow),
            q(e.v.innerGlow),
            q(e.shapes.x()),
            q(e.shapes.y()),
            qint64(e.size.width()) << 32 | e.size.height()};
}

// The eyes of a face at rest differ from frame to frame only in where they
// are, so their pictures are kept by everything else: a frame then copies
// one instead of blurring anew. A blink, a thought's pulse or speech makes
// new ones, which pass through: a frame of a motion is seldom met again, and
// the bound leaves the resting faces' pictures in place.
KeptImages<QByteArray>& keptEyes() {
    static KeptImages<QByteArray> cache(TavlenFace::kKeptEyesBytes);
    return cache;
}

const QImage& eyesImage(const EyesPlace& e) {
    KeptImages<QByteArray>& cache = keptEyes();
    // Asked for on every frame the eyes move: the numbers' bytes, no text.
    const auto values = pictureOf(e);
    const QByteArray key(reinterpret_cast<const char*>(values.data()), qsizetype(sizeof(values)));
    if (const QImage* hit = cache.find(key)) return *hit;
    return cache.keep(key, renderEyes(e));
}

// What one frame's eyes look like and where they are, in the steps the
// kept pictures are told apart by: two frames alike here draw the same
// pixels.
std::array<qint64, 13> lookOf(const EyesPlace& e) {
    const auto picture = pictureOf(e);
    std::array<qint64, 13> look{};
    std::copy(picture.begin(), picture.end(), look.begin());
    look[11] = e.origin.x();
    look[12] = e.origin.y();
    return look;
}

double deviceRatio(const QPainter& p) {
    const QTransform dt = p.deviceTransform();
    return dt.type() <= QTransform::TxScale && dt.m11() > 0 ? dt.m11() : 1.0;
}

void drawEyes(QPainter& p, const QRectF& frame, double t, FaceState state) {
    const EyesPlace e = placeEyes(frame, t, state, deviceRatio(p));
    if (e.size.isEmpty()) return;
    // `origin` is in the painter's own coordinates times the ratio; any
    // translation of the painter applies to the image as to the disc.
    p.drawImage(QPointF(e.origin.x() / e.dpr, e.origin.y() / e.dpr), eyesImage(e));
}

}  // namespace

double FaceMotion::spring(double x) {
    static constexpr QPointF points[] = {{0, 0},       {0.07, 0.22},  {0.17, 0.72},  {0.29, 1.06},
                                         {0.38, 1.04}, {0.52, 0.995}, {0.70, 1.002}, {1.0, 1.0}};
    if (!(x > 0)) return 0;
    if (x > 1) x = 1;
    for (size_t i = 1; i < std::size(points); ++i) {
        if (points[i].x() >= x) {
            const QPointF& a = points[i - 1];
            const QPointF& b = points[i];
            return a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x());
        }
    }
    return 1;
}

QPointF FaceMotion::keyframes(double p, std::span<const std::pair<double, QPointF>> frames) {
    if (frames.empty()) return {};
    if (frames.size() == 1) return frames[0].second;
    for (size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].first >= p) {
            const auto& a = frames[i - 1];
            const auto& b = frames[i];
            const double f = b.first > a.first ? spring((p - a.first) / (b.first - a.first)) : 1;
            return a.second + (b.second - a.second) * f;
        }
    }
    return frames.back().second;
}

QSizeF FaceMotion::blink(double t, double period) {
    const double p = std::fmod(t, period) / period;
    if (p < 0.90) return {1, 1};
    if (p < 0.93) {
        const double c = std::pow((p - 0.90) / 0.03, 2);
        return {1 + 0.08 * c, 1 - 0.92 * c};
    }
    const double o = spring((p - 0.93) / 0.07);
    return {1.08 - 0.08 * o, 0.08 + 0.92 * o};
}

FaceMotion::Values FaceMotion::values(double t, FaceState state) {
    Values v;
    switch (state) {
        case FaceState::idle: {
            v.floatY = floatOffset(t);
            v.glance = keyframes(std::fmod(t, 10) / 10, kIdleFrames);
            const QSizeF b = blink(t, 5.2);
            v.widthFactor = b.width();
            v.leftHeight = v.rightHeight = b.height();
            break;
        }
        case FaceState::thinking: {
            const double w = pulse(t);
            v.floatY = floatOffset(t);
            v.glance = keyframes(std::fmod(t, 1.6) / 1.6, kThinkingFrames);
            const QSizeF b = blink(t, 2.6);
            v.widthFactor = b.width();
            v.leftHeight = v.rightHeight = b.height();
            v.glowOpacity = 0.5 + 0.45 * w;
            v.outerGlow = 6 + 7 * w;
            v.innerGlow = 2 + w;
            break;
        }
        case FaceState::speaking:
            v.floatY = floatOffset(t);
            v.leftHeight = 0.62 + 0.22 * (1 - std::cos(kTau * t));
            v.rightHeight = 0.62 + 0.22 * (1 - std::cos(kTau * (t + 0.18)));
            break;
        case FaceState::still:
            break;
    }
    return v;
}

std::pair<QRectF, QRectF> FaceMotion::eyes(const Values& v) {
    const double w = 13 * v.widthFactor;
    auto eye = [w](double cx, double heightFactor) {
        const double h = 27 * heightFactor;
        return QRectF(cx - w / 2, 50.2 - 0.6 * h, w, h);
    };
    return {eye(37.5, v.leftHeight), eye(62.5, v.rightHeight)};
}

double FaceMotion::now() {
    // Anchor the animation clock (monotonic, or a test's manual time) to the
    // wall clock once, so frames follow the clock and t still counts from the
    // face's time origin.
    static const double offset = QDateTime::currentMSecsSinceEpoch() / 1000.0 - kReferenceEpoch - AnimClock::now();
    return offset + AnimClock::now();
}

// ---- TavlenFace -------------------------------------------------------------

TavlenFace::TavlenFace(qreal size, FaceState state, QWidget* parent)
    : QWidget(parent), size_(size), state_(state), ticker_(new FrameTicker(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
    ticker_->onFrame([this](double) { nextFrame(); });
    sync();
}

void TavlenFace::setState(FaceState state) {
    if (state == state_) return;
    state_ = state;
    ticker_->wake();
    sync();
    update();
}

void TavlenFace::setFaceSize(qreal size) {
    size_ = size;
    ticker_->wake();
    setFixedSize(sizeHint());
    update();
}

qreal TavlenFace::halo(qreal size) {
    return std::ceil(Blur::margin(0.25 * size));
}

QRectF TavlenFace::faceRect() const {
    return {(width() - size_) / 2, (height() - size_) / 2, size_, size_};
}

QSize TavlenFace::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

bool TavlenFace::isAnimating() const {
    return ticker_->isTicking();
}

void TavlenFace::sync() {
    // The ticker itself stops while the face is hidden and while the clock
    // is instant (reduced motion), and starts again when motion comes back.
    ticker_->setEnabled(state_ != FaceState::still);
}

std::pair<FaceState, double> TavlenFace::drawn(FaceState state, bool reducedMotion, double t) {
    if (state == FaceState::still || reducedMotion) return {FaceState::still, 0};
    return {state, t};
}

void TavlenFace::paint(QPainter& p, const QRectF& frame, double t, FaceState state) {
    const double dpr = deviceRatio(p);
    QPointF origin;
    const QImage& disc = discImage(frame.width(), dpr, &origin);
    p.drawImage(frame.topLeft() + origin, disc);
    drawEyes(p, frame, t, state);
}

namespace {
// Where eyes placed so lie on the widget. A pixel more on each side: a
// painter that rounds the other way still draws inside.
QRect widgetRect(const EyesPlace& e) {
    return QRectF(e.origin.x() / e.dpr, e.origin.y() / e.dpr, e.size.width() / e.dpr, e.size.height() / e.dpr)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}
}  // namespace

void TavlenFace::nextFrame() {
    // Only the eyes move: the frame repaints where they were and where they
    // go, over the disc drawn once and kept.
    frameTime_ = FaceMotion::now();
    // A face at rest floats a quarter of a pixel every few frames: a frame
    // whose eyes look and lie as the drawn ones would paint the same pixels.
    // The ratio the last paint drew at: asking the widget for it looks its
    // screen up, on every tick of the display; a change of screen repaints
    // the face whole anyway.
    const qreal dpr = drawnDpr_ > 0 ? drawnDpr_ : devicePixelRatioF();
    const QRectF frame = faceRect();
    const EyesPlace next = placeEyes(frame, frameTime_, state_, dpr);
    const auto look = lookOf(next);
    if (drawnEyes_.isNull() || look != drawnLook_)
        update(drawnEyes_.isNull() ? rect() : (widgetRect(next) | drawnEyes_));
    // Between its glances and blinks a face at rest only floats, a quarter
    // of a pixel every several display frames: the clock need not wake for
    // it before the first frame of the display whose eyes differ.
    const double step = AnimClock::frameInterval();
    const double clock = AnimClock::now();
    int ahead = 1;
    while (ahead < kRestLookAhead && lookOf(placeEyes(frame, frameTime_ + ahead * step, state_, dpr)) == look) ++ahead;
    if (ahead > 1) ticker_->restUntil(clock + ahead * step);
}

void TavlenFace::setFrameStep(double seconds) {
    ticker_->setStep(seconds);
    ticker_->wake();
}

void TavlenFace::setBackdrop(const Color& colour) {
    backdrop_ = colour;
    setAttribute(Qt::WA_OpaquePaintEvent);
    update();
}

void TavlenFace::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (backdrop_) {
        const QColor under = (*backdrop_)();
        for (const QRect& r : e->region()) p.fillRect(r, under);
    }
    p.setRenderHint(QPainter::Antialiasing);
    // A ticking face draws the time its last frame asked for, so the eyes
    // land inside the part that frame repainted.
    const double now = ticker_->isTicking() && frameTime_ >= 0 ? frameTime_ : FaceMotion::now();
    const auto [state, t] = drawn(state_, Motion::reduced() || AnimClock::instant(), now);
    paint(p, faceRect(), t, state);
    // On another screen the eyes lie on other pixels: a rest reckoned on
    // the old ones does not hold.
    if (drawnDpr_ > 0 && deviceRatio(p) != drawnDpr_) ticker_->wake();
    drawnDpr_ = deviceRatio(p);
    const EyesPlace drawn = placeEyes(faceRect(), t, state, drawnDpr_);
    drawnEyes_ = widgetRect(drawn);
    drawnLook_ = lookOf(drawn);
}

qsizetype TavlenFace::keptEyesBytes() {
    return keptEyes().bytes();
}

}  // namespace tavlen
