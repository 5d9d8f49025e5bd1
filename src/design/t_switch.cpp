#include "design/t_switch.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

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
    return -kTravel + 2 * kTravel * pos_.value();
}

QColor TSwitch::trackColor() const {
    const qreal v = qBound<qreal>(0, pos_.value(), 1);
    const QColor off = Color(T::fg.light, T::fg.dark, kOffTrackAlpha, kOffTrackAlpha)();
    return mix(off, T::fg(), v);
}

QColor TSwitch::knobColor() const {
    const qreal v = qBound<qreal>(0, pos_.value(), 1);
    return mix(T::fg(kOffKnobOpacity), T::bg(), v);
}

void TSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track((width() - kWidth) / 2, (height() - kHeight) / 2, kWidth, kHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor());
    p.drawRoundedRect(track, kHeight / 2, kHeight / 2);
    const QPointF c = track.center() + QPointF(knobOffset(), 0);
    p.setBrush(knobColor());
    p.drawEllipse(c, kKnob / 2, kKnob / 2);
}

bool TSwitch::hitTrack(const QPointF& pt) const {
    const QRectF track((width() - kWidth) / 2, (height() - kHeight) / 2, kWidth, kHeight);
    QPainterPath path;
    path.addRoundedRect(track, kHeight / 2, kHeight / 2);
    return path.contains(pt);
}

}  // namespace tavlen
