/*
 * Draws an on/off switch whose track and knob both follow one animated position, 0 for off and 1
 * for on. `setOn` changes the state and sends the position there on a spring; it does not run the
 * action. `paintEvent` hands the current position to `paint`, which draws a resting switch from a
 * cached picture and leaves the rest to `paintAt`. Without an action the switch takes no focus and
 * shows the plain arrow.
 */
#include "design/t_switch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include "design/t.h"

namespace tavlen {

TSwitch::TSwitch(bool on, QWidget* parent) : ShellButton(1, 0, parent), on_(on), pos_(this, on ? 1 : 0) {
    setFixedSize(int(kWidth), int(kHeight));
    setAccessibleRole(QAccessible::CheckBox);
    // Shown only, until someone gives it an action.
    setFocusPolicy(Qt::NoFocus);
    unsetCursor();
}

Curve TSwitch::spring() {
    return Curve::spring(kSpringMass, kSpringStiffness, kSpringDamping);
}

void TSwitch::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    pos_.to(on ? 1 : 0, spring());
}

void TSwitch::setAction(std::function<void()> f) {
    // Read before the move below, after which `f` may no longer tell whether it held a function.
    hasAction_ = bool(f);
    ShellButton::setAction(std::move(f));
    setCursor(hasAction_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(hasAction_ ? Qt::TabFocus : Qt::NoFocus);
}

QPainterPath TSwitch::focusRingPath() const {
    const QRectF track =
        QRectF((width() - kWidth) / 2, (height() - kHeight) / 2, kWidth, kHeight).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(track, track.height() / 2, track.height() / 2);
    return path;
}

qreal TSwitch::knobOffset() const {
    // Maps position 0 to -kTravel, 0.5 to the middle and 1 to +kTravel. The position is not
    // clamped here, while the colours clamp it to 0..1.
    return -kTravel + 2 * kTravel * pos_.value();
}

namespace {
QColor switchTrack(qreal position) {
    const qreal v = qBound<qreal>(0, position, 1);
    const QColor off = Color(T::fg.light, T::fg.dark, TSwitch::kOffTrackAlpha, TSwitch::kOffTrackAlpha)();
    return mix(off, T::fg(), v);
}
QColor switchKnob(qreal position) {
    const qreal v = qBound<qreal>(0, position, 1);
    return mix(T::fg(TSwitch::kOffKnobOpacity), T::bg(), v);
}
}  // namespace

QColor TSwitch::trackColor() const {
    return switchTrack(pos_.value());
}

QColor TSwitch::knobColor() const {
    return switchKnob(pos_.value());
}

void TSwitch::paint(QPainter& p, const QRectF& track, qreal position) {
    // At rest (fully on or off, nothing but a move on the painter) a switch
    // is one picture per state and theme, as lists draw many of them.
    const QTransform& t = p.worldTransform();
    if ((position == 0 || position == 1) && t.type() <= QTransform::TxTranslate && track.size() == QSizeF(kWidth, kHeight)) {
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        // Both colours are part of the key, so a theme change finds or makes another picture
        // instead of showing a stale one; the pixel ratio keeps screens of different density
        // apart.
        const QString key = QStringLiteral("tavlen-switch:%1:%2:%3:%4")
                                .arg(position)
                                .arg(switchTrack(position).rgba(), 0, 16)
                                .arg(switchKnob(position).rgba(), 0, 16)
                                .arg(dpr);
        QPixmap face;
        if (!QPixmapCache::find(key, &face)) {
            face = QPixmap(QSizeF(kWidth * dpr, kHeight * dpr).toSize());
            face.setDevicePixelRatio(dpr);
            face.fill(Qt::transparent);
            QPainter fp(&face);
            // Must be `paintAt`: this painter has no transform and the track has the standard
            // size, so `paint` would come back here before the picture is in the cache, without
            // end.
            paintAt(fp, QRectF(0, 0, kWidth, kHeight), position);
            // The painter has to finish with the pixmap before the cache takes a copy of it.
            fp.end();
            QPixmapCache::insert(key, face);
        }
        p.drawPixmap(track.topLeft(), face);
        return;
    }
    paintAt(p, track, position);
}

void TSwitch::paintAt(QPainter& p, const QRectF& track, qreal position) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(switchTrack(position));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const QPointF c = track.center() + QPointF(-kTravel + 2 * kTravel * position, 0);
    p.setBrush(switchKnob(position));
    p.drawEllipse(c, kKnob / 2, kKnob / 2);
    p.restore();
}

void TSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The opacity sits on the painter, not in the cached picture, so dimmed and normal switches
    // share one face.
    if (dimmed()) p.setOpacity(kDimmedOpacity);
    paint(p, QRectF((width() - kWidth) / 2, (height() - kHeight) / 2, kWidth, kHeight), pos_.value());
}

// Tests the rounded track rather than its rectangle, so a point in a corner outside the round ends
// does not count as a hit.
bool TSwitch::hitTrack(const QPointF& pt) const {
    const QRectF track((width() - kWidth) / 2, (height() - kHeight) / 2, kWidth, kHeight);
    QPainterPath path;
    path.addRoundedRect(track, kHeight / 2, kHeight / 2);
    return path.contains(pt);
}

}  // namespace tavlen
