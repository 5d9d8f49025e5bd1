/*
 * Paints a fixed-size state badge: set() stores the two flags and asks for a repaint, and color()
 * turns them into the one colour that paintEvent() uses for the faint disc and for the glyph on
 * it.
 */
#include "design/check_mark.h"

#include <QPainter>

#include "design/fonts.h"
#include "design/drawn_text.h"
#include "design/icon.h"
#include "design/t.h"

namespace tavlen {

CheckMark::CheckMark(bool ok, bool warn, QWidget* parent) : QWidget(parent), ok_(ok), warn_(warn) {
    setFixedSize(int(kSize), int(kSize));
}

void CheckMark::set(bool ok, bool warn) {
    ok_ = ok;
    warn_ = warn;
    update();
}

QColor CheckMark::color() const {
    return ok_ ? T::success() : warn_ ? T::warning() : T::danger();
}

void CheckMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color();
    QColor disc = c;
    // Scales the colour's own alpha instead of replacing it, so a translucent state colour keeps
    // its share.
    disc.setAlphaF(c.alphaF() * float(kDiscOpacity));
    const QRectF r(0, 0, kSize, kSize);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(r);
    // Centres the glyph's square in the disc: 10 - 11 / 2 puts its corner at 4.5, 4.5.
    const QRectF g(r.center().x() - kGlyph / 2, r.center().y() - kGlyph / 2, kGlyph, kGlyph);
    if (ok_) {
        Icon::paint(p, g, Ph::check, PhWeight::bold, c);
    } else if (warn_) {
        p.setFont(Font::inter(kGlyph, QFont::Bold));
        p.setPen(c);
        DrawnText::line(p, r, Qt::AlignCenter, QStringLiteral("!"));
    } else {
        Icon::paint(p, g, Ph::x, PhWeight::bold, c);
    }
}

}  // namespace tavlen
