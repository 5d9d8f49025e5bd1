#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tavlen {

// One clock drives every animation of the window. A widget keeps small value
// animations (`Anim`) as members and reads their current value in paintEvent;
// the clock ticks at display rate only while something runs, repaints the
// owners of running animations, and stops when all have landed. Continuous
// drawings (the face, the dot field) subscribe a `FrameTicker` instead and
// take their time from `AnimClock::now()`.

// A timing curve: a cubic Bézier easing at given control points, or a spring
// that starts at rest (mass, stiffness, damping).
class Curve {
public:
    enum class Kind { Linear, Bezier, Spring };

    static Curve linear();
    static Curve bezier(qreal x1, qreal y1, qreal x2, qreal y2);
    static Curve spring(qreal mass, qreal stiffness, qreal damping);
    // The window's shared landing curve: fast start, long soft landing.
    static Curve standard() { return bezier(0.22, 0.8, 0.24, 1.0); }
    // The platform's plain ease-out, used by hover and press feedback.
    static Curve easeOut() { return bezier(0.0, 0.0, 0.58, 1.0); }
    // The exit curve of notices and of the pills' active change.
    static Curve exit() { return bezier(0.2, 0.0, 0.0, 1.0); }

    Kind kind() const { return kind_; }
    // Progress of a Bézier or linear curve at time fraction x in [0, 1].
    qreal ease(qreal x) const;
    // Spring: displacement from the target at time t (seconds) given the
    // starting displacement d0 and velocity v0 (units per second).
    qreal springOffset(qreal t, qreal d0, qreal v0) const;
    qreal springVelocity(qreal t, qreal d0, qreal v0) const;
    // Time after which a spring released with (d0, v0) stays within `eps` of
    // the target (relative to |d0| + |v0|/ω0).
    qreal springSettle(qreal d0, qreal v0, qreal eps = 1e-3) const;
    qreal mass() const { return p_[0]; }
    qreal stiffness() const { return p_[1]; }
    qreal damping() const { return p_[2]; }

private:
    Kind kind_ = Kind::Linear;
    qreal p_[4] = {0, 0, 1, 1};
};

class Anim;
class FrameTicker;

class AnimClock : public QObject {
    Q_OBJECT
public:
    static AnimClock& instance();

    // Seconds on a monotonic clock (or the manual time of a test).
    static double now();
    // The one switch: every animation jumps to its end and continuous ones
    // stand still (tests).
    static void setInstant(bool on);
    // The same switch thrown by the desktop's reduce-motion wish: every
    // animation lands and every continuous drawing stands still, except a
    // busy sign (`FrameTicker::setBusySign`), which keeps moving: it is how
    // the window says it is still at work. Taken back, it takes the switch
    // back, whoever threw it.
    static void setReduced(bool on);
    // Whether animations land at once: the switch is on, either way.
    static bool instant();
    // Whether busy signs stand still too: the switch thrown by a test.
    static bool busySignsStill();
    // Tests drive time by hand: while a manual time is set, `now()` returns it
    // and ticks happen only through `advance`.
    static void setManualTime(std::optional<double> t);
    static void advance(double seconds);
    // Whether the timer currently runs (false when nothing animates).
    static bool running();
    // When the clock wakes next, on its own time: the display's next tick
    // while an animation or a drawing wants every tick, else the first
    // frame a drawing of its own rate has due (a spinner's next spoke), so
    // a window that shows only such drawings is not woken in between.
    // Infinity when nothing runs.
    static double nextWake();
    static int activeCount();
    // The time between two ticks of the display, in seconds.
    static double frameInterval();

    void add(Anim* a);
    void remove(Anim* a);
    void add(FrameTicker* f);
    void remove(FrameTicker* f);
    // Every ticker alive, ticking or not: the switch back from instant
    // starts again those it stopped.
    void enroll(FrameTicker* f);
    void forget(FrameTicker* f);

private:
    AnimClock();
    void tick();
    void ensureTimer();
    static void throwSwitch(bool on, bool busySignsMove);

    QTimer* timer_;
    int displayMs_ = 16;
    double lastTick_ = 0;
    QList<Anim*> anims_;
    QList<FrameTicker*> tickers_;
    QList<FrameTicker*> enrolled_;
    bool instant_ = false;
    bool busySignsMove_ = false;
    std::optional<double> manual_;
};

// One animated number. Not copyable; lives as a member of the widget that
// paints it. The owner is repainted on every tick while the value moves; when
// the owner is hidden the value lands at once.
class Anim {
public:
    explicit Anim(QWidget* owner, qreal value = 0);
    ~Anim();
    Anim(const Anim&) = delete;
    Anim& operator=(const Anim&) = delete;

    // Animates from the current value to `target`. A spring keeps the current
    // velocity, so a retarget mid-flight stays smooth.
    void to(qreal target, double seconds, const Curve& curve);
    void to(qreal target, const Curve& spring) { to(target, 0, spring); }
    // Sets the value at once, stopping any motion.
    void set(qreal value);
    // Starts after a delay (seconds), holding the current value meanwhile.
    void toAfter(double delay, qreal target, double seconds, const Curve& curve);

    qreal value() const;
    qreal target() const { return to_; }
    bool isRunning() const { return running_; }
    // Calls `f` once each tick while running (after the value moved), e.g.
    // to move a child widget.
    void onStep(std::function<void()> f) { step_ = std::move(f); }
    // Called once when the value lands.
    void onDone(std::function<void()> f) { done_ = std::move(f); }

private:
    friend class AnimClock;
    qreal valueAt(double t) const;
    qreal velocityAt(double t) const;
    void finish();

    QPointer<QWidget> owner_;
    qreal from_ = 0, to_ = 0;
    qreal v0_ = 0;
    double start_ = 0, dur_ = 0;
    Curve curve_;
    bool running_ = false;
    std::function<void()> step_, done_;
};

// A continuous drawing: while enabled and its widget is visible, the widget
// is repainted on every tick. Stops by itself on hide and comes back on show.
// The instant switch stops it too, repainting the widget whole so that it
// shows its still picture at once, and switched off starts it again: an
// owner enables its ticker whatever the switch says. A busy sign (a spinner,
// the waiting line's sweep) stops only for the switch a test throws.
class FrameTicker : public QObject {
public:
    explicit FrameTicker(QWidget* owner);
    ~FrameTicker() override;
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    // Whether what it draws now says "still working": it then keeps moving
    // under the reduce-motion wish.
    void setBusySign(bool on);
    bool isTicking() const { return ticking_; }
    // A drawing that makes fewer frames than the display shows is repainted
    // only when its next frame is due, not on every tick: each repaint also
    // repaints whatever lies over it. While only such drawings run, the
    // clock sleeps until the first one is due.
    void setMinInterval(double seconds) { minInterval_ = seconds; }
    // A drawing whose look changes only at whole steps of the clock's time
    // (a spinner's leading spoke, eight a second) makes its frame as a step
    // begins, and none in between.
    void setStep(double seconds) { step_ = seconds; }
    // A drawing whose look, as it knows, stays as drawn until the clock's
    // time `t` (a face between its glances, a pixel of float apart) says so
    // from its frame: it makes no frame before then, and the clock does not
    // wake for it. Each frame takes it back; the drawing says it again.
    // A rest's end may come a display frame late: the clock wakes for it
    // with the next frame of another drawing due within one.
    void restUntil(double t) { rest_ = t; }
    bool isResting() const { return rest_ >= 0; }
    // The look changes now, whatever rest was said (a new state): the next
    // tick makes a frame.
    void wake();
    // The clock time the next frame is due at; 0 for one due at once, -1
    // for a drawing that takes every tick of the display.
    double dueAt() const;
    // A drawing that knows which part of it a frame changes draws that frame
    // itself and repaints only that part; without this the whole widget is
    // repainted.
    void onFrame(std::function<void(double t)> f) { onFrame_ = std::move(f); }

    // Frames produced per drawing (by the owner's class name) since the last
    // call, counted only once `countFrames(true)` was called: a benchmark
    // reads them to see that a drawing still moves.
    static void countFrames(bool on);
    static QHash<QString, int> takeFrameCounts();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class AnimClock;
    void sync();
    void frame(double t);
    QPointer<QWidget> owner_;
    bool enabled_ = false;
    bool busySign_ = false;
    bool ticking_ = false;
    double minInterval_ = 0;
    double step_ = 0;
    double last_ = -1;
    double lastStep_ = -1;
    double rest_ = -1;
    std::function<void(double)> onFrame_;
};

}  // namespace tavlen
