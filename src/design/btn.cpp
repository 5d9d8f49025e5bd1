/*
 * Sizes, colours and paints a capsule push button. Setters store a flag, then ask for a new
 * layout, a repaint or both; the size hints and paintEvent resolve the flags through the same
 * helpers, so the measured row matches the drawn one. Hover arrives as a fraction from 0 to 1 that
 * the colour functions turn into fill, stroke and content colours. Busy puts a spinner in the
 * leading icon's place and marks the button pending in its base, while disabled switches off the
 * widget itself.
 */
#include "design/btn.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/icon.h"
#include "design/spinner_paint.h"
#include "design/t.h"

namespace tavlen {

Btn::Btn(const QString& title, BtnKind kind, QWidget* parent)
    : ShellButton(kPressScale, kHoverDuration, parent), title_(title), kind_(kind), spin_(this) {
    setAttribute(Qt::WA_Hover);
    unsetCursor();
    // Maximum lets a tight row squeeze the button below its hint, down to minimumSizeHint, but not
    // stretch it; setFull trades this for Expanding.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(title_);
    spin_.setBusySign(true);
    spin_.setStep(SpinnerPaint::kStep);
}

void Btn::setTitle(const QString& t) {
    title_ = t;
    setAccessibleName(title_);
    updateGeometry();
    update();
}
void Btn::setIcon(std::optional<Ph> icon) {
    icon_ = icon;
    updateGeometry();
    update();
}
void Btn::setTrailingIcon(std::optional<Ph> icon) {
    trailing_ = icon;
    updateGeometry();
    update();
}
void Btn::setKind(BtnKind k) {
    kind_ = k;
    update();
}
void Btn::setSmall(bool on) {
    small_ = on;
    // The height comes from both flags, not from `on` alone: turning small on while large is set
    // keeps 44, and turning large off later falls back to 32.
    setFixedHeight(int(std::ceil(capsuleHeight())));
    updateGeometry();
    update();
}
void Btn::setLarge(bool on) {
    large_ = on;
    setFixedHeight(int(std::ceil(capsuleHeight())));
    updateGeometry();
    update();
}
void Btn::setBusy(bool on) {
    busy_ = on;
    spin_.setEnabled(on);
    // A busy button waits with the focus it has: disabling it would send the
    // keyboard's place off through the window in the middle of the request.
    setPending(on);
    // Without a leading icon the spinner adds its own width and a gap, so the hint changes with
    // the busy state.
    updateGeometry();
    update();
}
void Btn::setDisabled(bool on) {
    disabled_ = on;
    syncEnabled();
    update();
}
void Btn::setFull(bool on) {
    full_ = on;
    setSizePolicy(on ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    updateGeometry();
}

// Derived from `disabled_` alone: a busy button stays enabled, and the end of a request does not
// enable a button that was disabled meanwhile.
void Btn::syncEnabled() {
    QWidget::setEnabled(!disabled_);
}

// Large is tested before small here, in padding and in titleSize, but after it in iconSize. With
// both flags set the button is 44 high with padding 24, a 14-pixel title and a 14-pixel icon.
qreal Btn::capsuleHeight() const {
    return large_ ? kHeightLarge : small_ ? kHeightSmall : kHeight;
}
qreal Btn::padding() const {
    return large_ ? kPadLarge : small_ ? kPadSmall : kPad;
}
qreal Btn::titleSize() const {
    return large_ ? kFontLarge : small_ ? kFontSmall : kFont;
}
qreal Btn::iconSize() const {
    return small_ ? kIconSmall : large_ ? kIconLarge : kIcon;
}

QColor Btn::contentColor(qreal h) const {
    switch (kind_) {
        case BtnKind::primary:
            return T::onPrimary();
        case BtnKind::outline:
        case BtnKind::ghost:
            return T::fg();
        case BtnKind::subtle:
            return mix(T::muted(), T::fg(), h);
        case BtnKind::danger:
            return QColor(Qt::white);
    }
    return T::fg();
}

// At full hover primary and danger pass 1 - 0.15 = 0.85 instead of 1; ghost and subtle pass `h`
// itself, so their fill grows from 0. Outline shows hover in its stroke instead.
QColor Btn::fillColor(qreal h) const {
    switch (kind_) {
        case BtnKind::primary:
            return T::primary(1 - 0.15 * h);
        case BtnKind::danger:
            return T::danger(1 - 0.15 * h);
        case BtnKind::ghost:
        case BtnKind::subtle:
            return T::accent(h);
        case BtnKind::outline:
            return QColor(0, 0, 0, 0);
    }
    return QColor(0, 0, 0, 0);
}

// Ghost and subtle fall to the default, whose zero alpha makes paintEvent skip the border.
QColor Btn::strokeColor(qreal h) const {
    switch (kind_) {
        case BtnKind::primary:
            return T::primary();
        case BtnKind::danger:
            return T::danger();
        case BtnKind::outline:
            return mix(T::line2(), T::fg(), h);
        default:
            return QColor(0, 0, 0, 0);
    }
}

// A title 50 wide at the default size with a trailing icon needs 32 + 50 + 16 + 6 = 104. The
// leading slot is counted once: when busy, the spinner's size replaces the icon's.
QSize Btn::sizeHint() const {
    const QFontMetricsF fm(Font::inter(titleSize(), QFont::Medium));
    qreal w = 2 * padding() + fm.horizontalAdvance(title_);
    if (busy_ || icon_) w += (busy_ ? SpinnerPaint::kSmall : iconSize()) + kGap;
    if (trailing_) w += iconSize() + kGap;
    return QSize(int(std::ceil(w)), int(std::ceil(capsuleHeight())));
}

// Leaves the title out, so a tight layout may shrink the button to its padding and icons;
// paintEvent then gives the title whatever room remains.
QSize Btn::minimumSizeHint() const {
    qreal w = 2 * padding();
    if (busy_ || icon_) w += (busy_ ? SpinnerPaint::kSmall : iconSize()) + kGap;
    if (trailing_) w += iconSize() + kGap;
    return QSize(int(std::ceil(w)), int(std::ceil(capsuleHeight())));
}

void Btn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal h = hover();
    // The spinner says a busy button waits; only a wait without it dims.
    if (disabled_ || (pending() && !busy_)) p.setOpacity(kDisabledOpacity);
    const qreal H = capsuleHeight();
    QRectF box(0, (height() - H) / 2, width(), H);
    // Applied before the first drawing call so that fill, border and content shrink together.
    applyPress(p, box);

    const qreal r = H / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor(h));
    p.drawRoundedRect(box, r, r);
    const QColor stroke = strokeColor(h);
    if (stroke.alpha() > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(stroke, 1));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    }

    // Content row, centred in the capsule; the title takes what is left.
    const QColor fg = contentColor(h);
    const QFont font = Font::inter(titleSize(), QFont::Medium);
    const QFontMetricsF fm(font);
    const qreal is = iconSize();
    const qreal lead = busy_ ? SpinnerPaint::kSmall : icon_ ? is : 0;
    const qreal trail = trailing_ ? is : 0;
    const qreal fixed = (lead > 0 ? lead + kGap : 0) + (trail > 0 ? trail + kGap : 0);
    // In a 120-wide default button with a leading icon, `fixed` is 22 and the room 120 - 32 - 22 =
    // 66. A 50-wide title makes a row of 72 starting at 24; an 80-wide one is held to 66 and the
    // row starts at the padding, 16. The floor of 0 keeps a very narrow button from giving the
    // title a negative width.
    const qreal room = qMax<qreal>(0, box.width() - 2 * padding() - fixed);
    const qreal tw = qMin(room, fm.horizontalAdvance(title_));
    const qreal total = fixed + tw;
    qreal x = box.left() + (box.width() - total) / 2;
    const qreal cy = box.center().y();
    if (busy_) {
        SpinnerPaint::paint(p, QRectF(x, cy - lead / 2, lead, lead), fg, AnimClock::now());
        x += lead + kGap;
    } else if (icon_) {
        Icon::paint(p, QRectF(x, cy - is / 2, is, is), *icon_, PhWeight::regular, fg);
        x += is + kGap;
    }
    p.setFont(font);
    p.setPen(fg);
    DrawnText::line(p, QRectF(x, box.top(), tw, H), Qt::AlignLeft, title_);
    x += tw;
    if (trailing_) Icon::paint(p, QRectF(x + kGap, cy - is / 2, is, is), *trailing_, PhWeight::regular, fg);
}

// Pulled in by 1 pixel on each side so the ring lies within the capsule; the radius follows the
// reduced height, 17 for a 36-pixel button.
QPainterPath Btn::focusRingPath() const {
    const qreal H = capsuleHeight();
    const QRectF box = QRectF(0, (height() - H) / 2, width(), H).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    return path;
}

}  // namespace tavlen
