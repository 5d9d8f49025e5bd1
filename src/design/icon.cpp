#include "design/icon.h"

#include <QHash>
#include <QImage>

#include <cmath>

#include "design/svg_path.h"

namespace tavlen {

// Our overloads below hide the library's for built-in types otherwise.
using ::qHash;

namespace {

constexpr double kBox = 256;
// Enough for every icon at a handful of sizes and colours in both themes;
// past it the cache starts again rather than growing without end.
constexpr int kGlyphCacheLimit = 4096;

struct GlyphKey {
    int name;
    int weight;
    int pixels;  // side in device pixels × 4
    int offset;  // sub-pixel offset of the frame, in quarter pixels (x × 4 + y)
    QRgb color;
    bool operator==(const GlyphKey&) const = default;
};

size_t qHash(const GlyphKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.name, k.weight, k.pixels, k.offset, k.color);
}

QHash<GlyphKey, QImage>& glyphs() {
    static QHash<GlyphKey, QImage> cache;
    return cache;
}

void fillLayers(QPainter& p, const QRectF& frame, Ph name, PhWeight weight, const QColor& color) {
    const QTransform map = SVGShape::transform(kBox, frame);
    p.setPen(Qt::NoPen);
    for (const PhLayer& layer : PhIcons::layers(name, weight)) {
        QColor c = color;
        c.setAlphaF(float(color.alphaF() * layer.opacity));
        QPainterPath path = map.map(SVGPath::path(layer.d));
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path, c);
    }
}

}  // namespace

Icon::Icon(Ph name, qreal size, PhWeight weight, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), weight_(weight) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void Icon::setName(Ph name) {
    name_ = name;
    update();
}

void Icon::setIconSize(qreal size) {
    size_ = size;
    setFixedSize(sizeHint());
    update();
}

void Icon::setWeight(PhWeight weight) {
    weight_ = weight;
    update();
}

void Icon::setColor(const Color& color) {
    token_ = color;
    color_.reset();
    update();
}

void Icon::setColor(const QColor& color) {
    color_ = color;
    token_.reset();
    update();
}

void Icon::clearColor() {
    color_.reset();
    token_.reset();
    update();
}

QSize Icon::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void Icon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor c = color_ ? *color_ : token_ ? (*token_)() : T::fg();
    // Centred in the widget, which may be a little larger than the icon.
    const QRectF frame((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    paint(p, frame, name_, weight_, c);
}

void Icon::paintUncached(QPainter& painter, const QRectF& frame, Ph name, PhWeight weight, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fillLayers(painter, frame, name, weight, color);
    painter.restore();
}

void Icon::paint(QPainter& painter, const QRectF& frame, Ph name, PhWeight weight, const QColor& color) {
    const QTransform dt = painter.deviceTransform();
    const double scale = dt.m11();
    // Only plain translation and uniform scale can reuse a rendered glyph;
    // a rotated or skewed painter (rare) fills the outlines directly.
    if (dt.type() > QTransform::TxScale || scale <= 0 || dt.m22() != scale || frame.width() <= 0 ||
        frame.width() * scale > 512) {
        paintUncached(painter, frame, name, weight, color);
        return;
    }
    const QRectF device = dt.mapRect(frame);
    const double fx = std::floor(device.left());
    const double fy = std::floor(device.top());
    const int ox = int(std::lround((device.left() - fx) * 4)) % 4;
    const int oy = int(std::lround((device.top() - fy) * 4)) % 4;
    const int pixels = int(std::lround(device.width() * 4));
    const GlyphKey key{int(name), int(weight), pixels, ox * 4 + oy, color.rgba()};

    auto& cache = glyphs();
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        const double side = pixels / 4.0;
        const int extent = int(std::ceil(side + 1));
        QImage img(extent, extent, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing);
            fillLayers(ip, QRectF(ox / 4.0, oy / 4.0, side, side), name, weight, color);
        }
        img.setDevicePixelRatio(scale);
        if (cache.size() >= kGlyphCacheLimit) cache.clear();
        it = cache.insert(key, img);
    }
    const QPointF at = dt.inverted().map(QPointF(fx, fy));
    painter.drawImage(at, *it);
}

int Icon::cachedCount() {
    return int(glyphs().size());
}

}  // namespace tavlen
