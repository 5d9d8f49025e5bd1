#include "design/kept_look.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

#include "design/paint_log.h"

namespace tavlen {

namespace {
qint64 draws = 0;
}  // namespace

qint64 KeptLook::drawCount() {
    return draws;
}

void KeptLook::paint(QWidget* w, QPaintEvent* e, const Key& key, const Draw& kept, const QRectF& textBox,
                     const Text& text) {
    if (PaintLog::on()) {
        // The log notes what a painter draws on a widget, never into a picture.
        ++draws;
        image_ = QImage();
        QPainter p(w);
        if (kept) {
            p.save();
            kept(p);
            p.restore();
        }
        if (text) text(p, QRectF(w->rect()));
        return;
    }
    const qreal dpr = w->devicePixelRatioF();
    Key full = key;
    full << w->width() << w->height() << dpr;
    if (kept && (image_.isNull() || full != key_)) {
        ++draws;
        const QSize pixels(int(std::ceil(w->width() * dpr)), int(std::ceil(w->height() * dpr)));
        if (image_.size() != pixels) image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(dpr);
        image_.fill(Qt::transparent);
        QPainter p(&image_);
        kept(p);
        key_ = full;
    }
    QPainter p(w);
    // Part by part: one copy through a clip of many parts wakes the paint
    // engine's helper threads many times over.
    for (const QRect& r : e->region()) {
        if (kept)
            p.drawImage(QRectF(r), image_, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
        if (text && textBox.intersects(QRectF(r))) {
            p.save();
            p.setClipRect(r);
            text(p, QRectF(r));
            p.restore();
        }
    }
}

}  // namespace tavlen
