#pragma once
#include <array>

// The system's animated character: a dark disc with two glowing pill eyes.
// It idles (floats, glances, blinks), thinks (looks up and sweeps with a
// pulsing glow), speaks (the eyes grow and shrink out of step) or stands
// still. Every frame is a pure function of the time, the state and the size.
// The disc is drawn once per size and kept; a frame repaints the eyes' part
// alone, and the eyes of a face at rest come from kept pictures. A face at
// rest asks for no frame until its eyes next look or lie otherwise.

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <optional>
#include <span>
#include <utility>

#include "design/t.h"

namespace tavlen {

class FrameTicker;

enum class FaceState { idle, thinking, speaking, still };

namespace FaceMotion {

// An eased spring through fixed points: overshoots to 1.06 and settles at 1.
double spring(double x);
// The point at phase p of (time, point) frames sorted by time, each step
// eased with spring(). The list must not be empty.
QPointF keyframes(double p, std::span<const std::pair<double, QPointF>> frames);
// Width and height factors of the eyes at time t for a blink every `period` s.
QSizeF blink(double t, double period);

// Everything the eyes need for one frame, lengths in face units (size / 100).
struct Values {
    double floatY = 0;
    QPointF glance;
    double widthFactor = 1;
    double leftHeight = 1;
    double rightHeight = 1;
    double glowOpacity = 0.75;
    double outerGlow = 8;
    double innerGlow = 2;
};
Values values(double t, FaceState state);

// The two eye rectangles, in units, for the given values (before the
// glance/float offset): centred at x 37.5 and 62.5 with the line 60 % down
// each eye at y 50.2.
std::pair<QRectF, QRectF> eyes(const Values& v);

// Seconds since 2001-01-01 00:00 UTC, advancing with the animation clock.
double now();

}  // namespace FaceMotion

class TavlenFace : public QWidget {
    Q_OBJECT
public:
    TavlenFace(qreal size, FaceState state, QWidget* parent = nullptr);

    FaceState state() const { return state_; }
    void setState(FaceState state);
    qreal faceSize() const { return size_; }
    void setFaceSize(qreal size);

    // How far the disc's shadow spreads beyond the face. The widget is the
    // face's square, so its shadow is cut at the widget's edge; a view that
    // wants the whole shadow paints the face itself with paint() and leaves
    // this much room around it.
    static qreal halo(qreal size);
    QRectF faceRect() const;
    QSize sizeHint() const override;

    // Whether frames are being produced now (animated, shown, motion allowed).
    bool isAnimating() const;

    // The face stands on a surface of this one colour (a card): it paints
    // the colour behind itself and is opaque, so a frame repaints the face
    // alone, never what lies under the surface.
    void setBackdrop(const Color& colour);
    // A face beside a busy sign moves at the sign's rate, on the same whole
    // steps of the clock's time, so the two make their frames together
    // (0: at the display's rate).
    void setFrameStep(double seconds);

    // Paints the whole face (shadow, disc, rim, eyes) into the square `frame`
    // at time t. The shadow spreads halo(size) beyond it.
    static void paint(QPainter& p, const QRectF& frame, double t, FaceState state);
    // The state and time actually drawn: still and 0 when reduced motion is
    // on or the state is still.
    static std::pair<FaceState, double> drawn(FaceState state, bool reducedMotion, double t);

    // How far ahead, in display frames, a face at rest looks for the frame
    // whose eyes first look or lie otherwise: the clock sleeps until then.
    static constexpr int kRestLookAhead = 60;

    // The most the kept pictures of the eyes take, and what they take now,
    // in bytes.
    static constexpr qsizetype kKeptEyesBytes = 2 << 20;
    static qsizetype keptEyesBytes();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();
    void nextFrame();

    qreal size_;
    FaceState state_;
    FrameTicker* ticker_;
    double frameTime_ = -1;
    QRect drawnEyes_;
    std::array<qint64, 13> drawnLook_{};
    qreal drawnDpr_ = 0;
    std::optional<Color> backdrop_;
};

}  // namespace tavlen
