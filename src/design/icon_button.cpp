/*
 * Paints an icon-only button in which one hover value drives both the wash behind the glyph and
 * the glyph's colour. The press, hover and action handling come from ShellButton.
 */
#include "design/icon_button.h"

#include <QPainter>
#include <QPainterPath>

#include "design/icon.h"
#include "design/faint.h"

namespace tavlen {

namespace {
constexpr qreal kPressScale = 0.94;
constexpr double kHover = 0.15;
}  // namespace

IconButton::IconButton(Ph icon, qreal size, qreal glyph, PhWeight weight, Color tint, const QString& label,
                       std::function<void()> action, QWidget* parent)
    : ShellButton(kPressScale, kHover, parent), icon_(icon), size_(size), glyph_(glyph), weight_(weight), tint_(tint) {
    setToolTip(label);
    setAccessibleName(label);
    setAction(std::move(action));
    setFixedSize(sizeHint());
}

QSize IconButton::sizeHint() const {
    return QSizeF(size_, size_).toSize();
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Comes before any drawing, because a change to the painter affects only what is drawn after
    // it.
    applyPress(p);
    const qreal h = hover();
    const QRectF r(0, 0, size_, size_);
    if (h > 0) {
        const qreal radius = size_ >= 40 ? 12 : 8;
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        p.fillPath(path, faint(0.06 * h));
    }
    // Centres the glyph: 18 in a button of 32 spans 7 to 25 on both axes.
    const QRectF g(r.center().x() - glyph_ / 2, r.center().y() - glyph_ / 2, glyph_, glyph_);
    Icon::paint(p, g, icon_, weight_, mix(tint_(), T::fg(), h));
}

}  // namespace tavlen
