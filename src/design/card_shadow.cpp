#include "design/card_shadow.h"

#include <QCache>
#include <QImage>
#include <QPainterPath>
#include <cmath>

namespace {

// A separable box blur run three times approximates a Gaussian; it works on
// the alpha channel of a small image that is cached per shape and size.
void blurAlpha(QImage& img, int radius) {
    if (radius < 1) return;
    const int w = img.width(), h = img.height();
    std::vector<int> line(std::max(w, h));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uchar* row = img.scanLine(y);
            for (int x = 0; x < w; ++x) line[x] = row[x];
            int sum = 0;
            for (int x = -radius; x <= radius; ++x) sum += line[qBound(0, x, w - 1)];
            for (int x = 0; x < w; ++x) {
                row[x] = uchar(sum / (2 * radius + 1));
                sum += line[qBound(0, x + radius + 1, w - 1)] - line[qBound(0, x - radius, w - 1)];
            }
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) line[y] = img.scanLine(y)[x];
            int sum = 0;
            for (int y = -radius; y <= radius; ++y) sum += line[qBound(0, y, h - 1)];
            for (int y = 0; y < h; ++y) {
                img.scanLine(y)[x] = uchar(sum / (2 * radius + 1));
                sum += line[qBound(0, y + radius + 1, h - 1)] - line[qBound(0, y - radius, h - 1)];
            }
        }
    }
}

}  // namespace

namespace CardShadow {

void paint(QPainter& p, const QRectF& card, qreal radius, const QColor& color, qreal blur, QPointF offset) {
    if (card.isEmpty() || color.alpha() == 0) return;
    // The blur is done on an image at a quarter of the size and scaled up,
    // which a soft shadow does not show.
    const qreal k = 0.25;
    const int pad = int(std::ceil(blur * 1.5)) + 2;
    const QSize full(int(std::ceil(card.width())) + 2 * pad, int(std::ceil(card.height())) + 2 * pad);
    const QSize small(qMax(1, int(full.width() * k)), qMax(1, int(full.height() * k)));
    const QString key = QStringLiteral("%1x%2:%3:%4").arg(full.width()).arg(full.height()).arg(radius).arg(blur);
    static QCache<QString, QImage> cache(64);
    QImage* mask = cache.object(key);
    if (!mask) {
        auto* img = new QImage(small, QImage::Format_Alpha8);
        img->fill(0);
        {
            QPainter mp(img);
            mp.setRenderHint(QPainter::Antialiasing);
            mp.scale(k, k);
            mp.setPen(Qt::NoPen);
            mp.setBrush(Qt::black);
            mp.drawRoundedRect(QRectF(pad, pad, card.width(), card.height()), radius, radius);
        }
        // A blur radius in the design is about twice the standard deviation.
        blurAlpha(*img, qMax(1, int(std::round(blur * k / 2))));
        cache.insert(key, img);
        mask = img;
    }
    QImage tinted(mask->size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter tp(&tinted);
        tp.drawImage(0, 0, *mask);
        tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tp.fillRect(tinted.rect(), color);
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(card.left() - pad + offset.x(), card.top() - pad + offset.y(), full.width(), full.height()),
                tinted);
    p.restore();
}

}  // namespace CardShadow
