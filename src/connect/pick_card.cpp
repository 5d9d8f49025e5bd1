/*
 * Draws a selectable box around a row that the caller paints. The row's height is either the fixed
 * number from the constructor or, after `setContentHeight`, a function of the content width; size
 * hints and the size policy follow whichever is in force. Selection is set from outside through
 * `setOn`.
 */
#include "connect/pick_card.h"

#include <QPainter>
#include <cmath>

#include "connect/connect_tint.h"
#include "design/t.h"

namespace tavlen {

PickCard::PickCard(bool on, qreal contentHeight, Paint paint, const QString& name, QWidget* parent)
    : ShellButton(kPressScale, kHover, parent), on_(on), contentHeight_(contentHeight), paint_(std::move(paint)) {
    setAccessibleName(name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PickCard::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

QColor PickCard::fill() const {
    // Selection wins over hover: a selected card keeps its fill and border under the pointer.
    if (on_) return tint(6);
    return mix(T::bg(), tint(3), hover());
}

QColor PickCard::border() const {
    if (on_) return T::fg(0.6);
    return mix(T::line(), T::line2(), hover());
}

void PickCard::setContentHeight(std::function<qreal(qreal)> height) {
    heightFor_ = std::move(height);
    // Its height follows its width, so the layout may not pin it to one.
    QSizePolicy sp(QSizePolicy::Expanding, heightFor_ ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    // An empty function takes the card back to its fixed height.
    sp.setHeightForWidth(bool(heightFor_));
    setSizePolicy(sp);
    updateGeometry();
}

void PickCard::setMinimumContentWidth(qreal width) {
    minContent_ = width;
    updateGeometry();
}

int PickCard::heightForWidth(int w) const {
    // Valid only with a height function, as `hasHeightForWidth` reports. At 240 points the row is
    // 216 wide; a row 40 high makes the card 60.
    return int(std::ceil(heightFor_(w - 2 * kPadX) + 2 * kPadY));
}

QSize PickCard::sizeHint() const {
    const int w = 240;
    return QSize(w, heightFor_ ? heightForWidth(w) : int(std::ceil(contentHeight_ + 2 * kPadY)));
}
QSize PickCard::minimumSizeHint() const {
    return QSize(int(std::ceil(2 * kPadX + minContent_)), sizeHint().height());
}

void PickCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Comes before all drawing, so the box, the focus ring and the caller's row shrink together.
    applyPress(p);
    const QRectF r = QRectF(rect());
    p.setPen(QPen(border(), 1));
    p.setBrush(fill());
    // The half-point inset puts the 1-point border wholly inside the widget, and the radius
    // shrinks with it.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    if (hasFocus() && !hovered()) {
        p.setPen(QPen(T::fg(0.35), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
    if (paint_) paint_(p, r.adjusted(kPadX, kPadY, -kPadX, -kPadY));
}

}  // namespace tavlen
