/*
 * Paints and animates a floating button whose widget is larger than its visible square, leaving
 * room for the shadow. One fade value drives both opacity and scale: setShown starts it,
 * paintEvent reads it, and the callback set in the constructor hides the widget once it has faded
 * out.
 */
#include "chat/transcript_jump_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "design/effects.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/theme.h"

namespace tavlen {

TranscriptJumpButton::TranscriptJumpButton(QWidget* parent) : ShellButton(0.95, 0, parent), fade_(this, 0) {
    setAccessibleName(QStringLiteral("Вниз"));
    const int side = int(kSide) + 2 * margin();
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    fade_.onDone([this] {
        // The end of a fade-in must leave the widget visible, so shown_ decides.
        if (!shown_) hide();
    });
    hide();
}

int TranscriptJumpButton::margin() {
    // The larger margin, rounded up, so the fixed widget size holds for either kind of shadow.
    return int(std::ceil(std::max(Liquid::shadowMargin(true), Liquid::shadowMargin(false))));
}

QRectF TranscriptJumpButton::face() const {
    return QRectF(margin(), margin(), kSide, kSide);
}

void TranscriptJumpButton::setShown(bool on) {
    if (on == shown_) return;
    shown_ = on;
    if (on) show();
    fade_.to(on ? 1 : 0, kFade, Curve::standard());
    // A fade that is already over when to() returns is finished here.
    if (!on && !fade_.isRunning()) hide();
}

QPainterPath TranscriptJumpButton::focusRingPath() const {
    QPainterPath path;
    path.addRoundedRect(face().adjusted(-2, -2, 2, 2), kRadius + 2, kRadius + 2);
    return path;
}

void TranscriptJumpButton::paintEvent(QPaintEvent*) {
    const qreal f = fade_.value();
    if (f <= 0.001) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(f);
    const QRectF r = face();
    // Halfway, at f = 0.5, the scale is 0.9 + 0.1 * 0.5 = 0.95, and the translations keep the
    // centre in place.
    const qreal s = kHiddenScale + (1 - kHiddenScale) * f;
    p.translate(r.center());
    p.scale(s, s);
    p.translate(-r.center());
    applyPress(p, r);
    // A thin translucent backing under the glass.
    QPainterPath path;
    path.addRoundedRect(r, kRadius, kRadius);
    p.fillPath(path, T::bg(0.72));
    Liquid::paint(p, r, Liquid::Style{kRadius, false, false, false});
    const QRectF icon(r.center() - QPointF(kIconSize / 2, kIconSize / 2), QSizeF(kIconSize, kIconSize));
    Icon::paint(p, icon, Ph::arrowDown, PhWeight::regular, T::fg());
}

}  // namespace tavlen
