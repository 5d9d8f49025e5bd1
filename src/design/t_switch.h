#pragma once
#include <functional>

#include "design/anim.h"
#include "design/shell_button.h"

namespace tavlen {

// The on/off switch. It shows `on` and never changes it itself: a click
// calls `action` (when there is one), and the caller hands the new state back
// through setOn. Every change of `on` moves the knob on a spring (mass 1,
// stiffness 320, damping 20), which overshoots a little before it settles;
// the track and knob colours follow the same spring. To a screen reader it
// is a check box, checked while on; with an action Tab reaches it and Space
// works it.
class TSwitch : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 30, kHeight = 18;
    static constexpr qreal kKnob = 14;
    static constexpr qreal kTravel = 6;  // knob offset from the centre
    static constexpr qreal kOffTrackAlpha = 0.14;
    static constexpr qreal kOffKnobOpacity = 0.55;
    static constexpr qreal kSpringMass = 1, kSpringStiffness = 320, kSpringDamping = 20;

    explicit TSwitch(bool on = false, QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return on_; }
    void setAction(std::function<void()> f);
    std::optional<bool> accessibleChecked() const override { return on_; }

    // The knob's centre offset from the track centre right now (−6 … +6,
    // beyond while the spring overshoots).
    qreal knobOffset() const;
    QColor trackColor() const;
    QColor knobColor() const;
    static Curve spring();
    // The switch drawn at `track` with its knob at `position` (0 off, 1 on,
    // beyond while the spring overshoots), for lists that paint it as part
    // of an item.
    static void paint(QPainter& p, const QRectF& track, qreal position);

    QSize sizeHint() const override { return QSize(int(kWidth), int(kHeight)); }

protected:
    void paintEvent(QPaintEvent*) override;
    // Only the track answers, and only when there is an action.
    bool hitButton(const QPoint& pos) const override { return hasAction_ && hitTrack(QPointF(pos)); }
    QPainterPath focusRingPath() const override;

private:
    bool hitTrack(const QPointF& p) const;
    static void paintAt(QPainter& p, const QRectF& track, qreal position);

    bool on_;
    bool hasAction_ = false;
    Anim pos_;
};

}  // namespace tavlen
