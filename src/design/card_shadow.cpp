#include "design/card_shadow.h"

#include "design/blur.h"
#include "design/kept_images.h"

#include <QImage>
#include <QPainterPath>
#include <cmath>

namespace tavlen {

namespace CardShadow {

namespace {
struct Key {
    int width, height;
    qreal radius, blur;
    QRgb colour;
    qreal dpr;
    bool operator==(const Key&) const = default;
};
size_t qHash(const Key& k, size_t seed = 0) {
    return qHashMulti(seed, k.width, k.height, k.radius, k.blur, k.colour, k.dpr);
}

// Held by size in bytes, the least recently used going first: a window's
// cards, dialogs and glows at their sizes in both schemes. A card that grows
// or shrinks in an animation makes one picture a frame, which pass through.
KeptImages<Key>& kept() {
    static KeptImages<Key> cache(kKeptBytes);
    return cache;
}
}  // namespace

void paint(QPainter& p, const QRectF& card, qreal radius, const QColor& color, qreal blur, QPointF offset,
           const QRegion& parts) {
    if (card.isEmpty() || color.alpha() == 0) return;
    // The blur is done on an image at a quarter of the size and scaled up,
    // which a soft shadow does not show. The shadow is kept whole, tinted and
    // at the device's pixels, so a paint (one under a moving drawing comes
    // many times a second) only copies the part it needs: no scaling, no
    // tinting, no blur on the way.
    const qreal k = 0.25;
    const int pad = int(std::ceil(blur * 1.5)) + 2;
    const QSize full(int(std::ceil(card.width())) + 2 * pad, int(std::ceil(card.height())) + 2 * pad);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Asked for on every paint of what casts it: found without formatting
    // a text. The shadow is kept in its colour at full strength and laid on
    // at the colour's own, so a shadow that fades in or out (a focus glow, a
    // card that appears) is one picture, not one for every frame.
    const QColor solid = QColor::fromRgb(color.rgb());
    const Key key{full.width(), full.height(), radius, blur, solid.rgb(), dpr};
    KeptImages<Key>& cache = kept();
    const QImage* shadow = cache.find(key);
    if (!shadow) {
        const QSize small(qMax(1, int(full.width() * k)), qMax(1, int(full.height() * k)));
        QImage mask(small, QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter mp(&mask);
            mp.setRenderHint(QPainter::Antialiasing);
            mp.scale(k, k);
            mp.setPen(Qt::NoPen);
            mp.setBrush(Qt::black);
            mp.drawRoundedRect(QRectF(pad, pad, card.width(), card.height()), radius, radius);
        }
        Blur::blur(mask, Blur::sigmaFor(blur) * k);
        QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        {
            QPainter tp(&tinted);
            tp.drawImage(0, 0, mask);
            tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tp.fillRect(tinted.rect(), solid);
        }
        const QSize device(int(std::ceil(full.width() * dpr)), int(std::ceil(full.height() * dpr)));
        QImage img = tinted.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        img.setDevicePixelRatio(dpr);
        shadow = &cache.keep(key, std::move(img));
    }
    const QPointF at(card.left() - pad + offset.x(), card.top() - pad + offset.y());
    const qreal opacity = p.opacity();
    if (color.alpha() < 255) p.setOpacity(opacity * color.alphaF());
    if (parts.rectCount() <= 1) {
        p.drawImage(at, *shadow);
    } else {
        const QRectF whole(at, QSizeF(full));
        for (const QRect& r : parts) {
            const QRectF part = whole & QRectF(r);
            if (part.isEmpty()) continue;
            p.drawImage(part, *shadow, QRectF((part.topLeft() - at) * dpr, part.size() * dpr));
        }
    }
    p.setOpacity(opacity);
}

qsizetype keptBytes() {
    return kept().bytes();
}

}  // namespace CardShadow

}  // namespace tavlen
