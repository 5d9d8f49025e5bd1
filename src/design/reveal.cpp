/*
 * Draws a widget through a graphics effect whose look follows one progress value from 0 to 1. The
 * motion starts from apply if the widget is already visible, otherwise from its first Show event,
 * and on_ lets it start only once. Until the delay has passed the widget holds its place but
 * paints nothing. At the end the effect disables itself, so later paints skip the pixmap work.
 */
#include "design/reveal.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

#include "design/blur.h"
#include "design/theme.h"

namespace tavlen {

Reveal* Reveal::apply(QWidget* target, int i, qreal distance, double duration) {
    auto* r = new Reveal(target, i, distance, duration);
    target->setGraphicsEffect(r);
    // A widget already on screen gets no Show event to start it.
    if (target->isVisible()) r->start();
    return r;
}

Reveal::Reveal(QWidget* target, int i, qreal distance, double duration)
    : QGraphicsEffect(target), i_(i), distance_(distance), duration_(duration), progress_(target, 0) {
    target->installEventFilter(this);
    progress_.onDone([this] {
        // Shown for good: draw the view directly from now on.
        if (progress_.value() >= 1) setEnabled(false);
    });
    if (Motion::reduced() || AnimClock::instant()) {
        on_ = true;
        progress_.set(1);
        setEnabled(false);
    }
}

double Reveal::delayFor(int i) {
    // The first elements at i = 0, 1 and 2 wait 0.04, 0.11 and 0.18 s; i = -1 gives -0.03, raised
    // to 0.
    return std::max(0.0, 0.04 + 0.07 * i);
}

Reveal::Look Reveal::lookAt(qreal f, qreal distance) {
    // Halfway with a distance of 14: opacity 0.5, 7 below its place, scale 0.9925, blur 5.
    return {f, distance * (1 - f), kStartScale + (1 - kStartScale) * f, kStartBlur * (1 - f)};
}

bool Reveal::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::Show && !on_) start();
    return QGraphicsEffect::eventFilter(o, e);
}

void Reveal::start() {
    if (on_) return;
    on_ = true;
    if (Motion::reduced() || AnimClock::instant()) {
        progress_.set(1);
        setEnabled(false);
        return;
    }
    progress_.toAfter(delayFor(i_), 1, duration_, Curve::standard());
}

QRectF Reveal::boundingRectFor(const QRectF& rect) const {
    const qreal m = Blur::margin(kStartBlur);
    // Room for the widest blur on every side, and below also for the start position, which lies
    // distance_ lower; less would clip the first frames.
    return rect.adjusted(-m, -m, m, m + distance_);
}

void Reveal::draw(QPainter* painter) {
    const Look l = look();
    if (l.opacity >= 1 && l.blur <= 0) {
        drawSource(painter);
        return;
    }
    if (l.opacity <= 0) return;
    QPoint offset;
    const QPixmap pix = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pix.isNull()) return;
    const qreal dpr = pix.devicePixelRatio();
    QImage img = pix.toImage();
    // The image is in device pixels, so the blur grows with the pixel ratio to look alike on every
    // screen.
    if (l.blur > 0.05) img = Blur::blurred(img, Blur::sigmaFor(l.blur) * dpr);
    img.setDevicePixelRatio(dpr);

    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF centre = source.center();
    painter->save();
    painter->setOpacity(painter->opacity() * l.opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(0, l.offset);
    painter->translate(centre);
    painter->scale(l.scale, l.scale);
    painter->translate(-centre);
    painter->drawImage(QPointF(offset), img);
    painter->restore();
}

}  // namespace tavlen
