#include "design/shell_button.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tavlen {

ShellButton::ShellButton(qreal pressScale, double hoverSeconds, QWidget* parent)
    : QWidget(parent), hoverSeconds_(hoverSeconds), press_(this, pressScale) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ShellButton::click() {
    // Copied first: the action may delete this button (a row of a list that
    // is rebuilt, a sheet that closes).
    auto action = action_;
    if (action) action();
}

void ShellButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    if (hoverSeconds_ > 0)
        hover_.to(1, hoverSeconds_, Curve::easeOut());
    else
        hover_.set(1);
    update();
}

void ShellButton::leaveEvent(QEvent*) {
    hovered_ = false;
    press_.setPressed(false);
    if (hoverSeconds_ > 0)
        hover_.to(0, hoverSeconds_, Curve::easeOut());
    else
        hover_.set(0);
    update();
}

void ShellButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        press_.setPressed(true);
    else
        QWidget::mousePressEvent(e);
}

void ShellButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    press_.setPressed(false);
    if (rect().contains(e->position().toPoint())) click();
}

void ShellButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        click();
    else
        QWidget::keyPressEvent(e);
}

}  // namespace tavlen
