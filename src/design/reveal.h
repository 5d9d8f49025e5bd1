#pragma once

// Makes a view arrive: it fades in, rises into place, grows from 98.5 % and
// sharpens from a blur of 10 points, on the window's landing curve, each
// element of a list a little later than the one before it. With reduced
// motion the view is shown in its final state at once. A view reveals once;
// later shows leave it as it is.

#include <QGraphicsEffect>

#include "design/anim.h"

namespace tavlen {

class Reveal : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr qreal kDistance = 14;
    static constexpr double kDuration = 0.76;
    static constexpr qreal kStartScale = 0.985;
    static constexpr qreal kStartBlur = 10;

    // Installs the effect on `target` (which owns it). The list views use
    // i = -1 (no delay), distance 10, duration 0.42 for message rows.
    static Reveal* apply(QWidget* target, int i, qreal distance = kDistance, double duration = kDuration);

    // Delay before the motion starts: max(0, 0.04 + 0.07 i) seconds.
    static double delayFor(int i);

    // The look at progress f (0 not yet shown, 1 shown), after the curve.
    struct Look {
        qreal opacity, offset, scale, blur;
    };
    static Look lookAt(qreal f, qreal distance);

    bool isOn() const { return on_; }
    qreal progress() const { return progress_.value(); }
    Look look() const { return lookAt(progress(), distance_); }

protected:
    Reveal(QWidget* target, int i, qreal distance, double duration);
    void draw(QPainter* painter) override;
    QRectF boundingRectFor(const QRectF& rect) const override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void start();

    int i_;
    qreal distance_;
    double duration_;
    bool on_ = false;
    Anim progress_;
};

}  // namespace tavlen
