#include "design/glyph_cache.h"

#include <QHash>
#include <QImage>
#include <cmath>

namespace tavlen {

using ::qHash;

namespace {

// Enough for every mark at a handful of sizes and colours in both themes;
// past it the cache starts again rather than growing without end.
constexpr int kGlyphCacheLimit = 4096;

struct GlyphKey {
    quint64 mark;
    int pixels;  // side in device pixels × 4
    int offset;  // sub-pixel offset of the frame, in quarter pixels (x × 4 + y)
    QRgb color;
    bool operator==(const GlyphKey&) const = default;
};

size_t qHash(const GlyphKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.mark, k.pixels, k.offset, k.color);
}

QHash<GlyphKey, QImage>& glyphs() {
    static QHash<GlyphKey, QImage> cache;
    return cache;
}

void fillDirectly(QPainter& painter, const QRectF& frame,
                  const std::function<void(QPainter&, const QRectF&)>& fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    fill(painter, frame);
    painter.restore();
}

}  // namespace

void GlyphCache::paint(QPainter& painter, const QRectF& frame, quint64 mark, const QColor& color,
                       const std::function<void(QPainter&, const QRectF&)>& fill) {
    const QTransform dt = painter.deviceTransform();
    const double scale = dt.m11();
    // Only plain translation and uniform scale can reuse a rendered glyph.
    if (dt.type() > QTransform::TxScale || scale <= 0 || dt.m22() != scale || frame.width() <= 0 ||
        frame.width() * scale > 512)
        return fillDirectly(painter, frame, fill);
    const QRectF device = dt.mapRect(frame);
    const double fx = std::floor(device.left());
    const double fy = std::floor(device.top());
    const int ox = int(std::lround((device.left() - fx) * 4)) % 4;
    const int oy = int(std::lround((device.top() - fy) * 4)) % 4;
    const int pixels = int(std::lround(device.width() * 4));
    const GlyphKey key{mark, pixels, ox * 4 + oy, color.rgba()};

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
            fill(ip, QRectF(ox / 4.0, oy / 4.0, side, side));
        }
        img.setDevicePixelRatio(scale);
        if (cache.size() >= kGlyphCacheLimit) cache.clear();
        it = cache.insert(key, img);
    }
    const QPointF at = dt.inverted().map(QPointF(fx, fy));
    painter.drawImage(at, *it);
}

int GlyphCache::count() {
    return int(glyphs().size());
}

}  // namespace tavlen
