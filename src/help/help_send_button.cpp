/*
 * Draws a 32-pixel square button whose fill, arrow weight and arrow colour follow one flag, the
 * same flag that decides whether it can be pressed.
 */
#include "help/help_send_button.h"

#include <QPainter>

#include "design/faint.h"
#include "design/icon.h"
#include "design/ph.h"
#include "design/t.h"

namespace tavlen {

HelpSendButton::HelpSendButton(std::function<void()> send, QWidget* parent)
    : ShellButton(PressStyle::kDefaultScale, 0, parent) {
    setAction(std::move(send));
    setAccessibleName(QStringLiteral("Отправить"));
    setFixedSize(sizeHint());
    // ready_ starts out false and setReady returns early on an unchanged value, so the matching
    // disabled state has to be set here.
    setEnabled(false);
}

void HelpSendButton::setReady(bool ready) {
    if (ready == ready_) return;
    ready_ = ready;
    setEnabled(ready);
    update();
}

void HelpSendButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    applyPress(p);
    const QRectF box(0, 0, kSide, kSide);
    if (ready_) {
        p.setPen(Qt::NoPen);
        p.setBrush(T::brand());
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(faint(kIdleFill));
    }
    p.drawRoundedRect(box, kRadius, kRadius);
    // Centres the arrow: a side of 32 and a glyph of 16 put its corner at 8, 8.
    const QRectF g(box.center().x() - kGlyph / 2, box.center().y() - kGlyph / 2, kGlyph, kGlyph);
    Icon::paint(p, g, Ph::arrowUp, ready_ ? PhWeight::bold : PhWeight::regular,
                ready_ ? QColor(Qt::white) : T::muted());
}

}  // namespace tavlen
