/*
 * Draws a starter as a capsule button in one of two sizes, chosen by the breakpoint, and raises it
 * over a shadow while the pointer is on it. Enter and leave events send one animation towards 1 or
 * 0, and painting turns its value into the face's offset and the shadow's strength. Each paint
 * goes through layOut first, because the font, text width and glyphs it uses are kept there.
 */
#include "chat/starter_chip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>

#include "design/composer_paint.h"
#include "design/card_shadow.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/t.h"
#include "design/text_block.h"
#include "design/theme.h"

namespace tavlen {

StarterChip::StarterChip(const Starter& starter, std::function<void()> action, QWidget* parent)
    : ShellButton(0.97, 0, parent), starter_(starter) {
    setAction(std::move(action));
    setAccessibleName(starter_.id);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal StarterChip::faceHeight() const {
    return ComposerPaint::narrow(this) ? kNarrowHeight : kWideHeight;
}

QSize StarterChip::sizeHint() const {
    const bool narrow = ComposerPaint::narrow(this);
    const QFontMetricsF fm(Font::inter(narrow ? kNarrowText : kWideText));
    // A wide chip whose title measures 80 comes to 14 + 12 + 80 + 8 + 14 = 128 across and 32 + 2 =
    // 34 high.
    const qreal w = (narrow ? kNarrowLeft + kNarrowRight : kWideLeft + kWideRight) + fm.horizontalAdvance(starter_.id) +
                    kGap + kIcon;
    return QSize(int(std::ceil(w)), int(faceHeight() + kLift));
}

bool StarterChip::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) {
        // The hint depends on the breakpoint and the size policy is fixed, so the parent layout
        // has to ask for it again.
        updateGeometry();
        update();
    }
    return ShellButton::event(e);
}

void StarterChip::enterEvent(QEnterEvent* e) {
    ShellButton::enterEvent(e);
    lift_.to(1, kHoverSeconds, Curve::standard());
}

void StarterChip::leaveEvent(QEvent* e) {
    ShellButton::leaveEvent(e);
    lift_.to(0, kHoverSeconds, Curve::standard());
}

void StarterChip::layOut(bool narrow) {
    // The kept value starts at -1, which equals neither 0 nor 1, so the first paint lays the text
    // out.
    if (laidNarrow_ == int(narrow)) return;
    laidNarrow_ = int(narrow);
    font_ = Font::inter(narrow ? kNarrowText : kWideText);
    textWidth_ = TextBlock::lineWidth(starter_.id, font_, std::numeric_limits<qreal>::infinity());
    const QFontMetricsF fm(font_);
    ascent_ = fm.ascent();
    descent_ = fm.descent();
    layout_.setText(starter_.id);
    layout_.setFont(font_);
    layout_.beginLayout();
    layout_.createLine();
    layout_.endLayout();
    glyphs_.take(layout_);
}

void StarterChip::paintEvent(QPaintEvent* e) {
    // The glass kept as a picture while it rests, the text drawn on the
    // parts it meets (for a part only the glyphs that meet it): the field
    // under a chip repaints small parts of it many times a second.
    const bool narrow = ComposerPaint::narrow(this);
    layOut(narrow);
    const qreal h = lift_.value();
    // At rest the face starts at 2 and reaches the widget's bottom; at full hover it starts at 0
    // and leaves those 2 free below.
    const QRectF face(0, kLift - kLift * h, width(), faceHeight());
    const qreal left = narrow ? kNarrowLeft : kWideLeft;
    const QRectF textBox(face.left() + left, face.top(), textWidth_ + 1, face.height());
    // Where the drawn line starts: centred on the face as a line of the
    // font is, ascent over descent.
    const QPointF at(textBox.left(), textBox.top() + (textBox.height() - ascent_ - descent_) / 2);
    // Pressed, the drawing is scaled: the glyphs' boxes lie elsewhere.
    const bool pressed = pressNow() != 1;
    // The picture is drawn from these four values, so anything new that changes its drawing
    // belongs among them.
    look_.paint(
        this, e, {qreal(Theme::dark()), qreal(narrow), h, pressNow()},
        [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            applyPress(p);
            if (h > 0.001)
                CardShadow::paint(p, face, face.height() / 2, QColor(0, 0, 0, int(255 * 0.3 * h)), 14, QPointF(0, 10));
            ComposerPaint::liquid(p, face, 10, true, false, h);
            Icon::paint(p, QRectF(face.left() + left + textWidth_ + kGap, face.center().y() - kIcon / 2, kIcon, kIcon),
                        starter_.icon, PhWeight::regular, T::muted());
        },
        pressed ? QRectF(rect()) : glyphs_.ink().translated(at),
        [&](QPainter& p, const QRectF& part) {
            p.setRenderHint(QPainter::Antialiasing);
            applyPress(p);
            // Both branches must put the text in the same place, or it would shift between a full
            // repaint and a partial one.
            if (pressed || part.contains(QRectF(rect()))) {
                TextBlock::paint(p, textBox, starter_.id, font_, T::fg(), 0, Qt::AlignLeft | Qt::AlignVCenter, true);
            } else {
                p.setPen(T::fg());
                glyphs_.paint(p, at, part);
            }
        });
}

}  // namespace tavlen
