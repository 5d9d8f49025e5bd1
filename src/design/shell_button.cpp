#include "design/shell_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "design/a11y.h"
#include "design/focus_ring.h"
#include "design/t.h"

namespace tavlen {

namespace {
constexpr qreal kShellRingRadius = 10;
}  // namespace

ShellButton::ShellButton(qreal pressScale, double hoverSeconds, QWidget* parent)
    : QAbstractButton(parent), hoverSeconds_(hoverSeconds), press_(this, pressScale) {
    A11y::install();
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a click does not take the focus from the field the
    // user is typing in.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Copied first: the action may delete this button (a row of a list
        // that is rebuilt, a sheet that closes).
        auto action = action_;
        if (action) action();
    });
}

bool ShellButton::event(QEvent* e) {
    const bool done = QAbstractButton::event(e);
    if (e->type() == QEvent::Paint && focusRingShown()) {
        QPainter p(this);
        FocusRing::paint(p, focusRingPath());
    }
    return done;
}

QPainterPath ShellButton::focusRingPath() const {
    const qreal inset = kFocusRingWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal radius = std::min(kShellRingRadius, r.height() / 2);
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

void ShellButton::setHovered(bool on) {
    if (on == hovered_) return;
    hovered_ = on;
    if (hoverSeconds_ > 0)
        hover_.to(on ? 1 : 0, hoverSeconds_, Curve::easeOut());
    else
        hover_.set(on ? 1 : 0);
    update();
}

void ShellButton::enterEvent(QEnterEvent* e) {
    setHovered(true);
    QAbstractButton::enterEvent(e);
}

void ShellButton::leaveEvent(QEvent* e) {
    setHovered(false);
    press_.setPressed(false);
    QAbstractButton::leaveEvent(e);
}

void ShellButton::setPending(bool on) {
    if (pending_ == on) return;
    pending_ = on;
    if (on) {
        setDown(false);
        press_.setPressed(false);
    }
    update();
    QAccessible::State changed;
    changed.busy = true;
    changed.disabled = true;
    QAccessibleStateChangeEvent e(this, changed);
    QAccessible::updateAccessibility(&e);
}

void ShellButton::syncPress() {
    press_.setPressed(isEnabled() && isDown());
}

void ShellButton::mousePressEvent(QMouseEvent* e) {
    // A pointer press hides the ring the keyboard brought up.
    if (e->button() == Qt::LeftButton && keyboardFocus_) {
        keyboardFocus_ = false;
        update();
    }
    // A waiting button takes the press (it must not reach what lies under
    // it) and does nothing with it.
    if (pending_) {
        e->accept();
        return;
    }
    QAbstractButton::mousePressEvent(e);
    syncPress();
}

void ShellButton::mouseDoubleClickEvent(QMouseEvent* e) {
    if (pending_) {
        e->accept();
        return;
    }
    QAbstractButton::mouseDoubleClickEvent(e);
}

void ShellButton::mouseMoveEvent(QMouseEvent* e) {
    QAbstractButton::mouseMoveEvent(e);
    syncPress();
}

void ShellButton::mouseReleaseEvent(QMouseEvent* e) {
    QPointer<ShellButton> self(this);
    QAbstractButton::mouseReleaseEvent(e);
    if (self) syncPress();
}

void ShellButton::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    if ((k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        if (!e->isAutoRepeat() && !pending_) click();
        return;
    }
    // Arrows and the rest belong to the list, menu or page around.
    e->ignore();
}

void ShellButton::keyReleaseEvent(QKeyEvent* e) {
    const int k = e->key();
    if (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) return;
    e->ignore();
}

void ShellButton::focusInEvent(QFocusEvent* e) {
    keyboardFocus_ = A11y::keyboardFocus(e->reason(), keyboardFocus_);
    QAbstractButton::focusInEvent(e);
    update();
}

void ShellButton::changeEvent(QEvent* e) {
    QAbstractButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) syncPress();
}

void ShellButton::focusOutEvent(QFocusEvent* e) {
    QAbstractButton::focusOutEvent(e);
    update();
}

}  // namespace tavlen
