#pragma once
#include <QPainter>
#include <QRectF>

#include "design/anim.h"

namespace tavlen {

// The press feedback of buttons, pills and tiles: while the mouse button is
// held, the drawing shrinks about its centre to `scale`, and grows back on
// release, each change on a 0.15 s ease-out. Only the drawing scales; the
// layout and the hit area stay as they are.
class PressStyle {
public:
    static constexpr qreal kDefaultScale = 0.97;
    static constexpr double kDuration = 0.15;

    explicit PressStyle(QWidget* owner, qreal scale = kDefaultScale) : scale_(scale), anim_(owner, 1) {}
    void setPressed(bool pressed) {
        if (pressed == pressed_) return;
        pressed_ = pressed;
        anim_.to(pressed ? scale_ : 1.0, kDuration, Curve::easeOut());
    }
    bool pressed() const { return pressed_; }
    qreal scale() const { return scale_; }
    qreal current() const { return anim_.value(); }
    // Applies the current scale about the centre of `r`.
    void apply(QPainter& p, const QRectF& r) const {
        const qreal s = anim_.value();
        if (s == 1) return;
        const QPointF c = r.center();
        p.translate(c);
        p.scale(s, s);
        p.translate(-c);
    }

private:
    qreal scale_;
    bool pressed_ = false;
    Anim anim_;
};

}  // namespace tavlen
