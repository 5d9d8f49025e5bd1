#include "design/anim.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tavlen {

// ---- Curve ----------------------------------------------------------------

Curve Curve::linear() {
    return Curve();
}

Curve Curve::bezier(qreal x1, qreal y1, qreal x2, qreal y2) {
    Curve c;
    c.kind_ = Kind::Bezier;
    c.p_[0] = x1;
    c.p_[1] = y1;
    c.p_[2] = x2;
    c.p_[3] = y2;
    return c;
}

Curve Curve::spring(qreal mass, qreal stiffness, qreal damping) {
    Curve c;
    c.kind_ = Kind::Spring;
    c.p_[0] = mass > 0 ? mass : 1;
    c.p_[1] = stiffness > 0 ? stiffness : 1;
    c.p_[2] = damping >= 0 ? damping : 0;
    return c;
}

namespace {
// One coordinate of a cubic Bézier from (0,0) to (1,1) with inner points a, b.
inline qreal bez(qreal t, qreal a, qreal b) {
    const qreal u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}
inline qreal bezSlope(qreal t, qreal a, qreal b) {
    const qreal u = 1 - t;
    return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}
}  // namespace

qreal Curve::ease(qreal x) const {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    if (kind_ != Kind::Bezier) return x;
    // Solve bezX(t) = x (Newton, then bisection where the slope is flat),
    // then read bezY(t).
    const qreal x1 = p_[0], y1 = p_[1], x2 = p_[2], y2 = p_[3];
    qreal t = x;
    for (int i = 0; i < 8; ++i) {
        const qreal err = bez(t, x1, x2) - x;
        if (std::abs(err) < 1e-7) return bez(t, y1, y2);
        const qreal d = bezSlope(t, x1, x2);
        if (std::abs(d) < 1e-6) break;
        t -= err / d;
    }
    qreal lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 60; ++i) {
        const qreal v = bez(t, x1, x2);
        if (std::abs(v - x) < 1e-7) break;
        if (v < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return bez(t, y1, y2);
}

qreal Curve::springOffset(qreal t, qreal d0, qreal v0) const {
    const qreal m = p_[0], k = p_[1], c = p_[2];
    const qreal w0 = std::sqrt(k / m);
    const qreal zeta = c / (2 * std::sqrt(k * m));
    if (zeta < 1) {
        const qreal wd = w0 * std::sqrt(1 - zeta * zeta);
        const qreal A = d0, B = (v0 + zeta * w0 * d0) / wd;
        return std::exp(-zeta * w0 * t) * (A * std::cos(wd * t) + B * std::sin(wd * t));
    }
    if (zeta == 1) {
        const qreal A = d0, B = v0 + w0 * d0;
        return (A + B * t) * std::exp(-w0 * t);
    }
    const qreal s = std::sqrt(zeta * zeta - 1);
    const qreal r1 = -w0 * (zeta - s), r2 = -w0 * (zeta + s);
    const qreal C2 = (v0 - r1 * d0) / (r2 - r1), C1 = d0 - C2;
    return C1 * std::exp(r1 * t) + C2 * std::exp(r2 * t);
}

qreal Curve::springVelocity(qreal t, qreal d0, qreal v0) const {
    const qreal m = p_[0], k = p_[1], c = p_[2];
    const qreal w0 = std::sqrt(k / m);
    const qreal zeta = c / (2 * std::sqrt(k * m));
    if (zeta < 1) {
        const qreal wd = w0 * std::sqrt(1 - zeta * zeta);
        const qreal A = d0, B = (v0 + zeta * w0 * d0) / wd;
        const qreal e = std::exp(-zeta * w0 * t);
        return e * ((-zeta * w0 * A + wd * B) * std::cos(wd * t) + (-zeta * w0 * B - wd * A) * std::sin(wd * t));
    }
    if (zeta == 1) {
        const qreal A = d0, B = v0 + w0 * d0;
        return (B - w0 * (A + B * t)) * std::exp(-w0 * t);
    }
    const qreal s = std::sqrt(zeta * zeta - 1);
    const qreal r1 = -w0 * (zeta - s), r2 = -w0 * (zeta + s);
    const qreal C2 = (v0 - r1 * d0) / (r2 - r1), C1 = d0 - C2;
    return C1 * r1 * std::exp(r1 * t) + C2 * r2 * std::exp(r2 * t);
}

qreal Curve::springSettle(qreal d0, qreal v0, qreal eps) const {
    const qreal w0 = std::sqrt(p_[1] / p_[0]);
    const qreal scale = std::abs(d0) + std::abs(v0) / w0;
    if (scale <= 0) return 0;
    const qreal thr = eps * scale;
    // Scan a few seconds and keep the last moment the motion was still
    // visible; springs of the window settle well within that.
    qreal last = 0;
    for (qreal t = 0; t <= 10.0; t += 0.002) {
        if (std::abs(springOffset(t, d0, v0)) > thr || std::abs(springVelocity(t, d0, v0)) / w0 > thr)
            last = t;
        else if (t - last > 1.0)
            break;
    }
    return last + 0.002;
}

// ---- AnimClock --------------------------------------------------------------

namespace {
QElapsedTimer& monotonic() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}
}  // namespace

AnimClock& AnimClock::instance() {
    static AnimClock* clock = new AnimClock();
    return *clock;
}

AnimClock::AnimClock() : timer_(new QTimer(this)) {
    timer_->setTimerType(Qt::PreciseTimer);
    qreal hz = 60;
    if (auto* s = QGuiApplication::primaryScreen()) hz = s->refreshRate();
    if (!(hz >= 24 && hz <= 360)) hz = 60;
    displayMs_ = qMax(1, int(std::lround(1000.0 / hz)));
    timer_->setInterval(displayMs_);
    connect(timer_, &QTimer::timeout, this, &AnimClock::tick);
}

double AnimClock::now() {
    auto& c = instance();
    if (c.manual_) return *c.manual_;
    return monotonic().nsecsElapsed() / 1e9;
}

void AnimClock::setInstant(bool on) {
    throwSwitch(on, false);
}

void AnimClock::setReduced(bool on) {
    throwSwitch(on, on);
}

void AnimClock::throwSwitch(bool on, bool busySignsMove) {
    auto& c = instance();
    c.instant_ = on;
    c.busySignsMove_ = busySignsMove;
    if (on) {
        const auto list = c.anims_;
        for (Anim* a : list)
            if (c.anims_.contains(a)) a->finish();
    }
    // A ticker that stops leaves the ticking list as it syncs, so the way
    // back asks every ticker alive, not only those still ticking.
    const auto tickers = c.enrolled_;
    for (FrameTicker* f : tickers)
        if (c.enrolled_.contains(f)) f->sync();
    c.ensureTimer();
}

bool AnimClock::instant() {
    return instance().instant_;
}

bool AnimClock::busySignsStill() {
    const auto& c = instance();
    return c.instant_ && !c.busySignsMove_;
}

void AnimClock::setManualTime(std::optional<double> t) {
    auto& c = instance();
    c.manual_ = t;
    c.ensureTimer();
}

void AnimClock::advance(double seconds) {
    auto& c = instance();
    if (!c.manual_) c.manual_ = now();
    *c.manual_ += seconds;
    c.tick();
}

bool AnimClock::running() {
    return instance().timer_->isActive();
}
double AnimClock::frameInterval() {
    return instance().displayMs_ / 1000.0;
}

int AnimClock::activeCount() {
    auto& c = instance();
    int n = c.anims_.size();
    for (auto* f : c.tickers_) n += f->isTicking() ? 1 : 0;
    return n;
}

void AnimClock::add(Anim* a) {
    if (!anims_.contains(a)) anims_.append(a);
    ensureTimer();
}
void AnimClock::remove(Anim* a) {
    anims_.removeAll(a);
    ensureTimer();
}
void AnimClock::add(FrameTicker* f) {
    if (!tickers_.contains(f)) tickers_.append(f);
    ensureTimer();
}
void AnimClock::remove(FrameTicker* f) {
    tickers_.removeAll(f);
    ensureTimer();
}

void AnimClock::enroll(FrameTicker* f) {
    enrolled_.append(f);
}
void AnimClock::forget(FrameTicker* f) {
    enrolled_.removeAll(f);
}

double AnimClock::nextWake() {
    auto& c = instance();
    bool every = !c.anims_.isEmpty();
    const double inf = std::numeric_limits<double>::infinity();
    double due = inf, rest = inf;
    for (const FrameTicker* f : std::as_const(c.tickers_)) {
        if (!f->isTicking()) continue;
        const double at = f->dueAt();
        if (at < 0)
            every = true;
        else if (f->isResting())
            rest = std::min(rest, at);
        else
            due = std::min(due, at);
    }
    // A rest that ends within a display frame of another drawing's frame
    // ends with it: the two cost one wake and one repaint of the window,
    // and the resting drawing's change shows a frame later at most.
    if (rest < due && due - rest > c.displayMs_ / 1000.0) due = rest;
    // Never sooner than the display's next tick (a clock set back, as a
    // test's may be, does not wait for a tick of its future).
    const double t = now();
    const double soonest = c.lastTick_ <= t ? c.lastTick_ + c.displayMs_ / 1000.0 : t;
    return every ? std::max(t, soonest) : std::max(due, soonest);
}

void AnimClock::ensureTimer() {
    if (manual_) {
        timer_->stop();
        return;
    }
    const double wake = nextWake();
    if (!std::isfinite(wake)) {
        timer_->stop();
        return;
    }
    bool every = !anims_.isEmpty();
    for (const FrameTicker* f : std::as_const(tickers_)) every = every || (f->isTicking() && f->dueAt() < 0);
    if (every) {
        // At the display's rate: a running timer keeps its beat.
        if (!timer_->isActive() || timer_->interval() != displayMs_) timer_->start(displayMs_);
        return;
    }
    // Only drawings of their own rate run: the clock sleeps until the first
    // frame due. A tick a millisecond late is not seen; one early would
    // make no frame, so the wait is rounded up.
    const double wait = wake - now();
    const int ms = std::clamp(int(std::ceil(wait * 1000)), 1, 60000);
    timer_->start(ms);
}

void AnimClock::tick() {
    const double t = now();
    lastTick_ = t;
    const auto list = anims_;
    for (Anim* a : list) {
        if (!anims_.contains(a)) continue;  // removed by an earlier callback
        QWidget* w = a->owner_;
        if (w && !w->isVisible()) {  // a hidden widget's motion lands at once
            a->finish();
            continue;
        }
        const bool over = t - a->start_ >= a->dur_;
        if (over) {
            a->finish();
        } else {
            if (w) w->update();
            if (a->step_) a->step_();
        }
    }
    const auto tickers = tickers_;
    for (FrameTicker* f : tickers) {
        if (!tickers_.contains(f)) continue;
        f->sync();
        if (f->isTicking() && f->owner_) f->frame(t);
    }
    ensureTimer();
}

// ---- Anim -------------------------------------------------------------------

Anim::Anim(QWidget* owner, qreal value) : owner_(owner), from_(value), to_(value) {}

Anim::~Anim() {
    if (running_) AnimClock::instance().remove(this);
}

void Anim::set(qreal value) {
    const bool was = running_;
    from_ = to_ = value;
    v0_ = 0;
    running_ = false;
    if (was) AnimClock::instance().remove(this);
    if (owner_) owner_->update();
}

qreal Anim::valueAt(double t) const {
    if (!running_) return to_;
    const double dt = t - start_;
    if (dt <= 0) return from_;
    if (curve_.kind() == Curve::Kind::Spring) return to_ + curve_.springOffset(dt, from_ - to_, v0_);
    if (dt >= dur_) return to_;
    return from_ + (to_ - from_) * curve_.ease(dt / dur_);
}

qreal Anim::velocityAt(double t) const {
    if (!running_) return 0;
    const double dt = t - start_;
    if (dt <= 0) return curve_.kind() == Curve::Kind::Spring ? v0_ : 0;
    if (curve_.kind() == Curve::Kind::Spring) return curve_.springVelocity(dt, from_ - to_, v0_);
    if (dt >= dur_ || dur_ <= 0) return 0;
    const double h = 1e-3;
    const qreal a = curve_.ease(dt / dur_), b = curve_.ease(qMin(1.0, dt / dur_ + h));
    return (to_ - from_) * (b - a) / (h * dur_);
}

qreal Anim::value() const {
    return valueAt(AnimClock::now());
}

void Anim::to(qreal target, double seconds, const Curve& curve) {
    toAfter(0, target, seconds, curve);
}

void Anim::toAfter(double delay, qreal target, double seconds, const Curve& curve) {
    const double t = AnimClock::now();
    const qreal cur = valueAt(t);
    const qreal vel = velocityAt(t);
    const bool spring = curve.kind() == Curve::Kind::Spring;
    if (AnimClock::instant() || (!spring && seconds <= 0 && delay <= 0) || (owner_ && !owner_->isVisible())) {
        const bool was = running_;
        set(target);
        if (done_ && (was || cur != target)) done_();
        return;
    }
    if (!running_ && cur == target && delay <= 0) return;
    from_ = cur;
    to_ = target;
    curve_ = curve;
    start_ = t + qMax(0.0, delay);
    v0_ = spring ? (delay > 0 ? 0 : vel) : 0;
    dur_ = spring ? curve.springSettle(from_ - to_, v0_) : seconds;
    running_ = true;
    AnimClock::instance().add(this);
    if (owner_) owner_->update();
}

void Anim::finish() {
    from_ = to_;
    v0_ = 0;
    running_ = false;
    AnimClock::instance().remove(this);
    if (owner_) owner_->update();
    if (step_) step_();
    if (done_) done_();
}

// ---- FrameTicker ------------------------------------------------------------

namespace {
// Null unless a benchmark asked for the counts: the normal run pays one test.
QHash<QString, int>*& tickerFrameCounts() {
    static QHash<QString, int>* counts = nullptr;
    return counts;
}
}  // namespace

FrameTicker::FrameTicker(QWidget* owner) : QObject(owner), owner_(owner) {
    if (owner) owner->installEventFilter(this);
    AnimClock::instance().enroll(this);
}

FrameTicker::~FrameTicker() {
    AnimClock::instance().forget(this);
    AnimClock::instance().remove(this);
}

void FrameTicker::setEnabled(bool on) {
    enabled_ = on;
    sync();
}

void FrameTicker::setBusySign(bool on) {
    busySign_ = on;
    sync();
}

void FrameTicker::wake() {
    if (rest_ < 0) return;
    rest_ = -1;
    // The clock may sleep until the rest's end: it wakes on the next tick.
    if (ticking_) AnimClock::instance().add(this);
}

void FrameTicker::sync() {
    const bool shown = enabled_ && owner_ && owner_->isVisible();
    const bool still = busySign_ ? AnimClock::busySignsStill() : AnimClock::instant();
    const bool want = shown && !still;
    if (want == ticking_) return;
    ticking_ = want;
    // A rest said before the drawing stopped may not hold when it starts.
    rest_ = -1;
    if (want) {
        AnimClock::instance().add(this);
    } else {
        AnimClock::instance().remove(this);
        // Stopped on screen by the instant switch: the last frame (a crest
        // of a wave, eyes mid-glance) would stay until something repainted
        // it. The owner paints its still picture now, whole, since a frame
        // may have repainted only a part.
        if (shown) owner_->update();
    }
}

namespace {
// A tick may come a little early; a millisecond of slack keeps a 30 Hz
// drawing from skipping every other frame of a 60 Hz clock.
constexpr double kTickSlack = 1e-3;
}  // namespace

double FrameTicker::dueAt() const {
    // Half the slack: a tick at the very time due makes its frame, whatever
    // the rounding of the sums.
    double due = -1;
    if (step_ > 0)
        due = lastStep_ < 0 ? 0 : (lastStep_ + 1) * step_ - kTickSlack / 2;
    else if (minInterval_ > 0)
        due = last_ < 0 ? 0 : last_ + minInterval_ - kTickSlack / 2;
    if (rest_ >= 0) due = std::max(due, rest_ - kTickSlack / 2);
    return due;
}

void FrameTicker::frame(double t) {
    // Resting: no frame before its look changes. Time set back (a test's
    // clock) ends the rest.
    if (rest_ >= 0 && t >= last_ && t + kTickSlack / 2 < rest_) return;
    rest_ = -1;
    if (step_ > 0) {
        // A new step of the clock's time, or time set back (a test's clock).
        const double step = std::floor((t + kTickSlack) / step_);
        if (step == lastStep_) return;
        lastStep_ = step;
    } else if (minInterval_ > 0 && last_ >= 0 && t >= last_ && t - last_ < minInterval_ - kTickSlack) {
        return;
    }
    last_ = t;
    if (tickerFrameCounts())
        (*tickerFrameCounts())[QString::fromLatin1(owner_->metaObject()->className())
                                   .section(QLatin1String("::"), -1)] += 1;
    if (onFrame_)
        onFrame_(t);
    else
        owner_->update();
}

void FrameTicker::countFrames(bool on) {
    if (on && !tickerFrameCounts()) tickerFrameCounts() = new QHash<QString, int>;
    // Off again (a test that counted ends): nothing is counted any more.
    if (!on) delete std::exchange(tickerFrameCounts(), nullptr);
}

QHash<QString, int> FrameTicker::takeFrameCounts() {
    if (!tickerFrameCounts()) return {};
    return std::exchange(*tickerFrameCounts(), {});
}

bool FrameTicker::eventFilter(QObject* o, QEvent* e) {
    if (o == owner_ && (e->type() == QEvent::Show || e->type() == QEvent::Hide)) sync();
    return false;
}

}  // namespace tavlen
