/*
 * Approximates a Gaussian blur with three running-sum box passes along the rows and then the
 * columns, so the cost per pixel does not grow with sigma. Larger sigmas are blurred on a reduced
 * copy that is scaled back up. A shadow is the shape painted as coverage, blurred, then used to
 * mask a plain fill of the colour; the result is cached together with its origin. Samples beyond
 * an image's edge count as zero, so content needs room around it to fade out fully.
 */
#include "design/blur.h"

#include <QHash>
#include <QPainter>

#include <cmath>
#include <vector>

namespace tavlen {

namespace {

constexpr int kBlurCacheLimit = 256;

// Box widths of three passes whose result approaches a Gaussian of `sigma`.
void boxesFor(double sigma, int sizes[3]) {
    // For sigma 2, ideal is sqrt(17) = 4.12, so lower becomes 3 and upper 5; m is round(-24 / -16)
    // = 2, giving widths 3, 3, 5. Widths stay odd so that each box has a centre sample. A sigma of
    // 0.5 gives 1, 1, 1, which changes nothing.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4));
    for (int i = 0; i < 3; ++i) sizes[i] = i < m ? lower : upper;
}

// One running-sum box pass of radius r over `count` samples of `channels`
// interleaved bytes each, `stride` bytes apart, from src into dst.
template <int Channels>
void boxLine(const uchar* src, uchar* dst, int count, int stride, int r) {
    if (r <= 0) {
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < Channels; ++c) dst[i * stride + c] = src[i * stride + c];
        return;
    }
    const int window = 2 * r + 1;
    // Fixed-point reciprocal so the inner loop has no division.
    const unsigned scale = (1u << 24) / unsigned(window);
    // Starts with samples 0 to r - 1; step i then adds i + r, writes, and drops i - r, so each
    // output covers i - r to i + r. src and dst must differ, because src[i - r] is still read
    // after dst[i - r] was written.
    unsigned sum[Channels] = {};
    for (int i = 0; i < std::min(r, count); ++i)
        for (int c = 0; c < Channels; ++c) sum[c] += src[i * stride + c];
    for (int i = 0; i < count; ++i) {
        const int in = i + r;
        if (in < count)
            for (int c = 0; c < Channels; ++c) sum[c] += src[in * stride + c];
        // The sum is at most 255 * window and scale is rounded down, so the product stays within
        // 255 * 2^24 and adding the rounding half still fits 32 bits.
        for (int c = 0; c < Channels; ++c) dst[i * stride + c] = uchar((sum[c] * scale + (1u << 23)) >> 24);
        const int out = i - r;
        if (out >= 0)
            for (int c = 0; c < Channels; ++c) sum[c] -= src[out * stride + c];
    }
}

template <int Channels>
void blurChannels(QImage& img, double sigma) {
    const int w = img.width(), h = img.height();
    if (w == 0 || h == 0 || sigma <= 0) return;
    int boxes[3];
    boxesFor(sigma, boxes);
    std::vector<uchar> line(size_t(std::max(w, h)) * Channels);
    std::vector<uchar> line2(line.size());
    // Scan lines may be padded, so rows are found through this and not w * Channels.
    const int bpl = int(img.bytesPerLine());
    uchar* bits = img.bits();
    // Rows.
    for (int y = 0; y < h; ++y) {
        uchar* row = bits + y * bpl;
        boxLine<Channels>(row, line.data(), w, Channels, (boxes[0] - 1) / 2);
        boxLine<Channels>(line.data(), line2.data(), w, Channels, (boxes[1] - 1) / 2);
        boxLine<Channels>(line2.data(), row, w, Channels, (boxes[2] - 1) / 2);
    }
    // Columns, through a contiguous copy for the cache's sake.
    std::vector<uchar> col(size_t(h) * Channels);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < Channels; ++c) col[size_t(y) * Channels + c] = bits[y * bpl + x * Channels + c];
        boxLine<Channels>(col.data(), line.data(), h, Channels, (boxes[0] - 1) / 2);
        boxLine<Channels>(line.data(), line2.data(), h, Channels, (boxes[1] - 1) / 2);
        boxLine<Channels>(line2.data(), col.data(), h, Channels, (boxes[2] - 1) / 2);
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < Channels; ++c) bits[y * bpl + x * Channels + c] = col[size_t(y) * Channels + c];
    }
}

struct ShadowEntry {
    QImage image;
    QPointF origin;
};

QHash<QString, ShadowEntry>& shadows() {
    static QHash<QString, ShadowEntry> cache;
    return cache;
}

}  // namespace

void Blur::blur(QImage& image, double sigma) {
    if (sigma <= 0 || image.isNull()) return;
    if (image.format() == QImage::Format_Alpha8 || image.format() == QImage::Format_Grayscale8)
        blurChannels<1>(image, sigma);
    else {
        // The caller's image is replaced, so its format may change. Premultiplied colour keeps the
        // hidden colour of transparent pixels from bleeding into their neighbours.
        if (image.format() != QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        blurChannels<4>(image, sigma);
    }
}

QImage Blur::blurred(const QImage& image, double sigma) {
    if (sigma <= 0 || image.isNull()) return image;
    // Above a deviation of two pixels, blur a reduced copy: the result is
    // smooth anyway and the work drops with the square of the factor.
    const int factor = std::clamp(int(sigma / 2), 1, 8);
    // Factor 1 covers sigmas below 4. A sigma of 10 gives factor 5 and leaves a sigma of 2 for the
    // reduced copy; from 16 on the factor stays 8.
    if (factor == 1) {
        QImage out = image.copy();
        blur(out, sigma);
        return out;
    }
    // Rounded up so that no side reaches 0: 3 pixels at factor 8 give 1.
    const QSize small((image.width() + factor - 1) / factor, (image.height() + factor - 1) / factor);
    QImage reduced = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (reduced.format() != image.format() && image.format() == QImage::Format_Alpha8)
        reduced = reduced.convertToFormat(QImage::Format_Alpha8);
    blur(reduced, sigma / factor);
    QImage out = reduced.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

QImage Blur::shadow(const QString& key, const QPainterPath& shape, double radius, const QColor& color, qreal dpr,
                    QPointF* origin) {
    // The shape is not part of the cache key and a hit ignores it, so callers must pass a
    // different key for each shape.
    const QString full = key + QLatin1Char('|') + QString::number(color.rgba(), 16) + QLatin1Char('|') +
                         QString::number(dpr) + QLatin1Char('|') + QString::number(radius);
    auto& cache = shadows();
    auto it = cache.constFind(full);
    if (it == cache.constEnd()) {
        const double m = margin(radius);
        const QRectF bounds = shape.boundingRect().adjusted(-m, -m, m, m);
        const QSize px(int(std::ceil(bounds.width() * dpr)), int(std::ceil(bounds.height() * dpr)));
        // A shadow is of one colour: only its coverage is blurred, a quarter
        // of the work of blurring four channels, and the colour goes on after.
        QImage coverage(px, QImage::Format_Alpha8);
        coverage.fill(0);
        {
            QPainter p(&coverage);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.translate(-bounds.topLeft());
            p.fillPath(shape, Qt::black);
        }
        // The coverage is in device pixels, so sigma is scaled by dpr too.
        const QImage soft = blurred(coverage, sigmaFor(radius) * dpr);
        QImage out(px, QImage::Format_ARGB32_Premultiplied);
        out.fill(color);
        {
            QPainter p(&out);
            // Keeps the fill only as far as the coverage's alpha: a colour of alpha 128 under
            // coverage 128 ends near 64. Both images still have a pixel ratio of 1 here, so they
            // meet pixel for pixel; dpr is set afterwards.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, soft);
        }
        out.setDevicePixelRatio(dpr);
        // A full cache is dropped whole. Pictures handed out earlier stay valid, since QImage
        // counts references to its shared data.
        if (cache.size() >= kBlurCacheLimit) cache.clear();
        it = cache.insert(full, {out, bounds.topLeft()});
    }
    if (origin) *origin = it->origin;
    return it->image;
}

int Blur::cachedCount() {
    return int(shadows().size());
}

}  // namespace tavlen
