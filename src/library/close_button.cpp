/*
 * Draws a close capsule and sizes it to its label. The constructor fixes the size from sizeHint(),
 * and paintEvent() lays out icon and word with the same constants, so the two must change
 * together.
 */
#include "library/close_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"

namespace tavlen {

namespace {
const QString kCloseText = QStringLiteral("Закрыть");
constexpr Color kCloseWash{0x111111, 0xF2F2F3};
}  // namespace

CloseButton::CloseButton(std::function<void()> action, QWidget* parent) : ShellButton(0.97, 0, parent) {
    setAccessibleName(kCloseText);
    setAction(std::move(action));
    setFixedSize(sizeHint());
}

QSize CloseButton::sizeHint() const {
    const QFontMetricsF fm(Font::inter(kFont, QFont::Medium));
    // Width is 10 + 14 + 6 + text + 12, so a word 50 wide gives 92 by 32.
    return QSizeF(kLead + kIcon + kGap + fm.horizontalAdvance(kCloseText) + kTrail, kHeight).toSize();
}

QColor CloseButton::fill() const {
    return kCloseWash(hovered() ? kHoverFill : kRestFill);
}

void CloseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Applied before any drawing, so that it affects the whole capsule.
    applyPress(p);
    const QRectF r(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, fill());
    p.setPen(QPen(T::line(), 1));
    p.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, with the radius reduced from 16 to 15.5, so the stroke stays
    // inside the fill's edge.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), (r.height() - 1) / 2, (r.height() - 1) / 2);
    const QRectF icon(kLead, r.center().y() - kIcon / 2, kIcon, kIcon);
    Icon::paint(p, icon, Ph::x, PhWeight::regular, T::fg());
    p.setFont(Font::inter(kFont, QFont::Medium));
    p.setPen(T::fg());
    DrawnText::line(p, QRectF(icon.right() + kGap, 0, r.width() - icon.right() - kGap, r.height()),
                    Qt::AlignVCenter | Qt::AlignLeft, kCloseText);
}

}  // namespace tavlen
