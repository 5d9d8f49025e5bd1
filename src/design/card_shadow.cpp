#include "design/card_shadow.h"

#include "design/blur.h"

#include <QCache>
#include <QImage>
#include <QPainterPath>
#include <cmath>

namespace tavlen {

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
        Blur::blur(*img, Blur::sigmaFor(blur) * k);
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

}  // namespace tavlen
