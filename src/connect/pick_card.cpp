#include "connect/pick_card.h"

#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "connect/connect_tint.h"
#include "design/t.h"

namespace tavlen {

PickCard::PickCard(bool on, qreal contentHeight, Paint paint, const QString& name, QWidget* parent)
    : QAbstractButton(parent),
      on_(on),
      contentHeight_(contentHeight),
      paint_(std::move(paint)),
      hoverAnim_(this, 0),
      press_(this, kPressScale) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name);
    setCheckable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

void PickCard::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

QColor PickCard::fill() const {
    if (on_) return tint(6);
    return mix(T::bg(), tint(3), hoverAnim_.value());
}

QColor PickCard::border() const {
    if (on_) return T::fg(0.6);
    return mix(T::line(), T::line2(), hoverAnim_.value());
}

QSize PickCard::sizeHint() const {
    return QSize(240, int(std::ceil(contentHeight_ + 2 * kPadY)));
}
QSize PickCard::minimumSizeHint() const {
    return QSize(int(2 * kPadX), sizeHint().height());
}

void PickCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    press_.apply(p, r);
    const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(border(), 1));
    p.setBrush(fill());
    p.drawRoundedRect(box, kRadius - 0.5, kRadius - 0.5);
    if (hasFocus() && focusPolicy() != Qt::NoFocus && !underMouse()) {
        p.setPen(QPen(T::fg(0.35), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
    if (paint_) paint_(p, r.adjusted(kPadX, kPadY, -kPadX, -kPadY));
}

void PickCard::setHover(bool on) {
    if (hover_ == on) return;
    hover_ = on;
    hoverAnim_.to(on ? 1 : 0, kHover, Curve::easeOut());
}

void PickCard::enterEvent(QEnterEvent* e) {
    setHover(true);
    QAbstractButton::enterEvent(e);
}

void PickCard::leaveEvent(QEvent* e) {
    setHover(false);
    QAbstractButton::leaveEvent(e);
}

void PickCard::mousePressEvent(QMouseEvent* e) {
    QAbstractButton::mousePressEvent(e);
    press_.setPressed(isDown());
}

void PickCard::mouseReleaseEvent(QMouseEvent* e) {
    QAbstractButton::mouseReleaseEvent(e);
    press_.setPressed(false);
}

void PickCard::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

}  // namespace tavlen
