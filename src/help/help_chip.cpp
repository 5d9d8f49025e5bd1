/*
 * Draws a text capsule that takes a stronger fill and ink under the pointer and runs the
 * constructor's action when pressed. sizeHint and paintEvent each name the font, so a change to
 * one must be made in the other.
 */
#include "help/help_chip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/drawn_text.h"
#include "design/faint.h"
#include "design/fonts.h"
#include "design/t.h"

namespace tavlen {

HelpChip::HelpChip(const QString& text, std::function<void()> action, QWidget* parent)
    : ShellButton(PressStyle::kDefaultScale, 0, parent), text_(text) {
    setAction(std::move(action));
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
}

QSize HelpChip::sizeHint() const {
    const QFontMetricsF fm(Font::inter(kFont, QFont::Medium));
    // A text 80.2 wide gives ceil(80.2 + 28) = 109.
    return QSize(int(std::ceil(fm.horizontalAdvance(text_) + 2 * kPadX)), int(std::ceil(fm.height() + 2 * kPadY)));
}

void HelpChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Comes before the drawing, so that capsule and text are both affected.
    applyPress(p);
    const QRectF r = QRectF(rect());
    const qreal radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(faint(hovered() ? kHoverFill : kFill));
    p.drawRoundedRect(r, radius, radius);
    p.setFont(Font::inter(kFont, QFont::Medium));
    p.setPen(T::fg(hovered() ? 1.0 : kTextOpacity));
    DrawnText::line(p, r, Qt::AlignCenter, text_);
}

}  // namespace tavlen
