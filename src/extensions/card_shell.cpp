/*
 * Draws a rounded card around a column that the caller fills, and behaves as a button only when it
 * was given an action. The action, fixed at construction, decides focus, the accessible role, the
 * clickable area and whether hovering changes the border. The active flag affects the border
 * colour alone.
 */
#include "extensions/card_shell.h"

#include <QPainter>
#include <QPainterPath>

#include "design/t.h"

namespace tavlen {

CardShell::CardShell(bool active, std::function<void()> action, QWidget* parent)
    : ShellButton(kPressScale, kHoverDuration, parent), active_(active), action_(std::move(action)) {
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(int(kPad), int(kPad), int(kPad), int(kPad));
    col_->setSpacing(int(kGap));
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    if (action_) {
        setAction(action_);
    } else {
        // Nothing to press: to a reader it is the group of what it holds.
        setFocusPolicy(Qt::NoFocus);
        setAccessibleRole(QAccessible::Grouping);
    }
}

void CardShell::setActive(bool on) {
    if (on == active_) return;
    active_ = on;
    update();
}

QColor CardShell::borderColor() const {
    const qreal lit = action_ ? hover() : 0;
    // The strength runs from 0.7 at rest to 1 under the pointer; halfway through the hover it is
    // 0.7 + 0.3 * 0.5 = 0.85.
    if (active_) return T::brand(kActiveRest + (1 - kActiveRest) * lit);
    const QColor a = T::line(), b = T::line2();
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * lit, a.greenF() + (b.greenF() - a.greenF()) * lit,
                            a.blueF() + (b.blueF() - a.blueF()) * lit);
}

int CardShell::heightForWidth(int w) const {
    // The column's margins are already in this height, so the lower limit adds the padding twice:
    // 132 + 2 * 16 = 164.
    const int inner = col_->hasHeightForWidth() ? col_->heightForWidth(w) : col_->sizeHint().height();
    return qMax(inner, int(kMinInner + 2 * kPad));
}

QSize CardShell::sizeHint() const {
    return QSize(360, heightForWidth(360));
}

QSize CardShell::minimumSizeHint() const {
    // As narrow as its content allows: no word of a title or description is
    // broken.
    return QSize(col_->minimumSize().width(), int(kMinInner + 2 * kPad));
}

QPainterPath CardShell::focusRingPath() const {
    QPainterPath p;
    p.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    return p;
}

void CardShell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    applyPress(p);
    // Moved in by half a pixel so the one-pixel border falls on whole pixels and is not cut at the
    // widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, kRadius, kRadius);
    p.fillPath(shape, T::bg());
    p.setPen(QPen(borderColor(), 1));
    p.drawPath(shape);
}

}  // namespace tavlen
