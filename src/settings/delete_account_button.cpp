/*
 * Draws a capsule button sized to its title, with the press effect and the action left to
 * ShellButton. One flag, set through setDimmed, governs both the faded look and whether the button
 * takes input.
 */
#include "settings/delete_account_button.h"

#include <QPainter>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/t.h"

namespace tavlen {

DeleteAccountButton::DeleteAccountButton(const QString& title, QWidget* parent)
    : ShellButton(0.97, 0.15, parent), title_(title) {
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DeleteAccountButton::setDimmed(bool on) {
    dimmed_ = on;
    // A disabled Qt widget gets no mouse or keyboard input, so the look and the behaviour change
    // together.
    setEnabled(!on);
    update();
}

QSize DeleteAccountButton::sizeHint() const {
    const QFontMetricsF fm(Font::inter(kFont, QFont::Medium));
    // Rounded up so that the title isn't cut: 90.4 of text and 32 of padding give 123.
    return QSize(int(std::ceil(fm.horizontalAdvance(title_) + 2 * kPadX)), int(kHeight));
}

QPainterPath DeleteAccountButton::focusRingPath() const {
    QPainterPath path;
    // Half of the 36-pixel height as the radius makes the focus ring a capsule like the button.
    path.addRoundedRect(QRectF(rect()), kHeight / 2, kHeight / 2);
    return path;
}

void DeleteAccountButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the outline and the title fade alike.
    p.setOpacity(dimmed_ ? kDisabledOpacity : 1);
    applyPress(p);
    // Moved in by half a pixel, so the 1-pixel outline fills whole pixels and stays inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(T::danger(kStrokeOpacity), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setFont(Font::inter(kFont, QFont::Medium));
    p.setPen(T::danger());
    DrawnText::line(p, QRectF(rect()), Qt::AlignCenter, title_);
}

}  // namespace tavlen
