#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPaintEvent>
#include <QWidget>
#include <cmath>

#include "design/anim.h"
#include "design/btn.h"
#include "design/effects.h"
#include "design/face.h"
#include "design/spinner.h"
#include "design/spinner_paint.h"
#include "design/t_switch.h"
#include "design/theme.h"
#include "support/motion_wish.h"
#include "support/shared_state.h"
#include "support/painted_parts.h"

using namespace tavlen;

namespace {

// Drives the clock by hand for the span of a test.
class ManualClock : public ::testing::Test {
protected:
    AnimClockGuard animBack;
    void SetUp() override {
        AnimClock::setInstant(false);
        AnimClock::setManualTime(100.0);
        w.resize(50, 50);
        w.show();
    }
    void TearDown() override { AnimClock::setManualTime(std::nullopt); }
    QWidget w;
};

}  // namespace

TEST(DesignCurve, BezierMatchesItsControlPoints) {
    const Curve c = Curve::standard();
    EXPECT_DOUBLE_EQ(c.ease(0), 0);
    EXPECT_DOUBLE_EQ(c.ease(1), 1);
    // Solved independently: at the Bézier parameter s = 0.5 the curve is at
    // x = 3·0.25·0.5·0.22 + 3·0.5·0.25·0.24 + 0.125 and y likewise.
    const double s = 0.5;
    const double x = 3 * 0.25 * s * 0.22 + 3 * 0.5 * 0.25 * 0.24 + 0.125;
    const double y = 3 * 0.25 * s * 0.8 + 3 * 0.5 * 0.25 * 1.0 + 0.125;
    EXPECT_NEAR(c.ease(x), y, 1e-5);
    // A fast start and a long landing: far along early, monotonic throughout.
    EXPECT_GT(c.ease(0.2), 0.55);
    double last = 0;
    for (int i = 1; i <= 100; ++i) {
        const double v = c.ease(i / 100.0);
        EXPECT_GE(v, last - 1e-9);
        last = v;
    }
    // The exit curve (0.2, 0) (0, 1) and ease-out are symmetric-free checks.
    EXPECT_NEAR(Curve::easeOut().ease(0.5), 0.6847, 1e-3);
}

TEST(DesignCurve, SwitchSpringOvershootsAndSettles) {
    const Curve sp = TSwitch::spring();
    EXPECT_EQ(sp.mass(), 1);
    EXPECT_EQ(sp.stiffness(), 320);
    EXPECT_EQ(sp.damping(), 20);
    // From rest one unit away: the closed form of an underdamped spring.
    const double w0 = std::sqrt(320.0), zeta = 20 / (2 * std::sqrt(320.0));
    EXPECT_NEAR(zeta, 0.559, 1e-3);
    const double wd = w0 * std::sqrt(1 - zeta * zeta);
    for (double t : {0.0, 0.05, 0.1, 0.2, 0.4}) {
        const double want = std::exp(-zeta * w0 * t) * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
        EXPECT_NEAR(sp.springOffset(t, 1, 0), want, 1e-9) << t;
    }
    // The first overshoot: past the target by e^(−ζπ/√(1−ζ²)) ≈ 12 %.
    const double tPeak = M_PI / wd;
    EXPECT_NEAR(-sp.springOffset(tPeak, 1, 0), std::exp(-zeta * M_PI / std::sqrt(1 - zeta * zeta)), 1e-9);
    EXPECT_NEAR(-sp.springOffset(tPeak, 1, 0), 0.12, 0.01);
    const double settle = sp.springSettle(1, 0);
    EXPECT_GT(settle, 0.4);
    EXPECT_LT(settle, 1.0);
}

TEST_F(ManualClock, ValueFollowsTheCurveAndTheTimerStopsWhenDone) {
    Anim a(&w, 0);
    a.to(10, 0.4, Curve::standard());
    EXPECT_TRUE(a.isRunning());
    EXPECT_EQ(a.value(), 0);
    AnimClock::advance(0.2);
    EXPECT_NEAR(a.value(), 10 * Curve::standard().ease(0.5), 1e-9);
    AnimClock::advance(0.25);
    EXPECT_FALSE(a.isRunning());
    EXPECT_EQ(a.value(), 10);
    EXPECT_EQ(AnimClock::activeCount(), 0);
}

TEST_F(ManualClock, SpringRetargetKeepsVelocityAndDelayHolds) {
    Anim a(&w, 0);
    a.to(1, TSwitch::spring());
    AnimClock::advance(0.05);
    const double mid = a.value();
    EXPECT_GT(mid, 0);
    a.to(0, TSwitch::spring());  // turned back while still moving right
    AnimClock::advance(0.005);
    EXPECT_GT(a.value(), mid);  // momentum carries it on for a moment
    for (int i = 0; i < 200 && a.isRunning(); ++i) AnimClock::advance(1 / 60.0);
    EXPECT_FALSE(a.isRunning());
    EXPECT_EQ(a.value(), 0);

    Anim d(&w, 0);
    d.toAfter(0.25, 1, 0.76, Curve::standard());
    AnimClock::advance(0.2);
    EXPECT_EQ(d.value(), 0);
    AnimClock::advance(0.1);
    EXPECT_GT(d.value(), 0);
}

TEST_F(ManualClock, InstantSwitchAndHiddenOwnersLandAtOnce) {
    Anim a(&w, 0);
    int done = 0;
    a.onDone([&] { ++done; });
    a.to(5, 1.0, Curve::linear());
    AnimClock::setInstant(true);
    EXPECT_EQ(a.value(), 5);
    EXPECT_EQ(done, 1);
    a.to(7, 1.0, Curve::linear());
    EXPECT_EQ(a.value(), 7);
    AnimClock::setInstant(false);

    Anim b(&w, 0);
    b.to(3, 1.0, Curve::linear());
    w.hide();
    AnimClock::advance(0.01);
    EXPECT_FALSE(b.isRunning());
    EXPECT_EQ(b.value(), 3);
}

TEST_F(ManualClock, FrameTickerRunsOnlyWhileShown) {
    FrameTicker f(&w);
    f.setEnabled(true);
    EXPECT_TRUE(f.isTicking());
    w.hide();
    EXPECT_FALSE(f.isTicking());
    w.show();
    EXPECT_TRUE(f.isTicking());
    f.setEnabled(false);
    EXPECT_FALSE(f.isTicking());
}

// The switch to instant stops every running drawing at once, however many:
// each one leaves the clock's list as it stops. Switched off again (reduced
// motion turned off while the window runs), every one of them moves again.
TEST_F(ManualClock, InstantStopsEveryTickerAndItsEndStartsThemAgain) {
    FrameTicker a(&w), b(&w), c(&w);
    int frames[3] = {};
    FrameTicker* all[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        all[i]->onFrame([&frames, i](double) { ++frames[i]; });
        all[i]->setEnabled(true);
    }
    AnimClock::setInstant(true);
    for (FrameTicker* f : all) EXPECT_FALSE(f->isTicking());
    EXPECT_FALSE(AnimClock::running());
    AnimClock::advance(0.1);
    for (int n : frames) EXPECT_EQ(n, 0);
    AnimClock::setInstant(false);
    for (FrameTicker* f : all) EXPECT_TRUE(f->isTicking());
    AnimClock::advance(0.1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frames[i], 1) << "ticker " << i;
    // One switched off meanwhile stays off.
    b.setEnabled(false);
    AnimClock::setInstant(true);
    AnimClock::setInstant(false);
    EXPECT_TRUE(a.isTicking());
    EXPECT_FALSE(b.isTicking());
    EXPECT_TRUE(c.isTicking());
}

namespace {
// Counts the repaints the ticker asks for, and those that cover it whole.
class PaintCounter : public QWidget {
public:
    int paints = 0;
    int whole = 0;

protected:
    void paintEvent(QPaintEvent* e) override {
        ++paints;
        whole += e->region() == QRegion(rect()) ? 1 : 0;
    }
};

// The instant switch as a test found it, put back however the test ends.
struct InstantKept {
    bool was = AnimClock::instant();
    ~InstantKept() { AnimClock::setInstant(was); }
};
}  // namespace

// A drawing whose frames repaint a corner of it is repainted whole when the
// instant switch stops it, so it shows its still picture at once; one that
// was not moving (disabled, hidden) is not repainted for it.
TEST_F(ManualClock, InstantRepaintsAStoppedDrawingWhole) {
    InstantKept kept;
    PaintCounter moving, off, hidden;
    for (PaintCounter* c : {&moving, &off, &hidden}) {
        c->resize(40, 40);
        c->show();
    }
    hidden.hide();
    FrameTicker a(&moving), b(&off), c(&hidden);
    for (FrameTicker* f : {&a, &b, &c}) {
        auto* owner = static_cast<QWidget*>(f->parent());
        f->onFrame([owner](double) { owner->update(0, 0, 4, 4); });
    }
    a.setEnabled(true);
    c.setEnabled(true);
    for (int i = 0; i < 3; ++i) {
        AnimClock::advance(1.0 / 60);
        QCoreApplication::processEvents();
    }
    for (PaintCounter* p : {&moving, &off, &hidden}) p->paints = p->whole = 0;
    AnimClock::setInstant(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(moving.whole, 1);
    EXPECT_EQ(off.paints, 0);
    EXPECT_EQ(hidden.paints, 0);
}

// A 30-frame drawing on a 60 Hz clock is repainted on every other tick, not
// on each: what lies over it is repainted with it.
TEST_F(ManualClock, FrameTickerWithAMinimumIntervalSkipsTicks) {
    PaintCounter c;
    c.resize(20, 20);
    c.show();
    FrameTicker f(&c);
    f.setMinInterval(1.0 / 30);
    f.setEnabled(true);
    QCoreApplication::processEvents();
    c.paints = 0;
    for (int i = 0; i < 12; ++i) {
        AnimClock::advance(1.0 / 60);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(c.paints, 6);
}

// The desktop's reduce-motion wish stills what is decoration (the face) but
// not the busy signs: the waiting line's sweep, a spinner and a busy
// button's spinner keep moving, since they say the work goes on. The switch
// a test throws stills them all; taking either back sets all moving again.
TEST_F(ManualClock, UnderReducedMotionOnlyTheBusySignsKeepMoving) {
    MotionWishKept kept;
    Shimmer shimmer(QStringLiteral("Пишет…"), 13);
    Spinner spinner;
    Btn button(QStringLiteral("Зачислить"), BtnKind::primary);
    button.setBusy(true);
    TavlenFace face(28, FaceState::thinking);
    for (QWidget* x : std::initializer_list<QWidget*>{&shimmer, &spinner, &button, &face}) x->show();
    FrameTicker::countFrames(true);
    const struct {
        const char* name;
        bool wish, testSwitch;
        bool busyMove, faceMoves;
    } cases[] = {
        {"nothing asks for stillness", false, false, true, true},
        {"the reduce-motion wish", true, false, true, false},
        {"the switch of a test", false, true, false, false},
        {"the wish taken back", false, false, true, true},
        {"the switch over the wish", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Motion::set(c.wish);
        if (c.testSwitch) AnimClock::setInstant(true);
        FrameTicker::takeFrameCounts();
        for (int i = 0; i < 10; ++i) {
            AnimClock::advance(1.0 / 60);
            QCoreApplication::processEvents();
        }
        const QHash<QString, int> frames = FrameTicker::takeFrameCounts();
        // The spinner declares no meta-object of its own: its frames count
        // as a plain widget's, the only one that ticks here.
        for (const char* sign : {"Shimmer", "QWidget", "Btn"})
            EXPECT_EQ(frames.value(QLatin1String(sign)) > 0, c.busyMove) << sign;
        EXPECT_EQ(frames.value(QStringLiteral("TavlenFace")) > 0, c.faceMoves);
    }
    FrameTicker::countFrames(false);
}

// A busy sign repaints its own pixels at its own rate, with motion or under
// the reduce-motion wish: a spinner as wide as its column repaints its disc
// as the leading spoke moves, eight times a second; the waiting line's
// sweep thirty times. Each still moves.
TEST_F(ManualClock, ABusySignRepaintsItsOwnPixelsAtItsOwnRate) {
    MotionWishKept kept;
    QWidget column;
    column.resize(600, 120);
    auto* spinner = new Spinner(&column);
    spinner->setGeometry(0, 0, 600, spinner->sizeHint().height());
    auto* shimmer = new Shimmer(QStringLiteral("Пишет…"), 13, &column);
    shimmer->setGeometry(QRect(QPoint(0, 60), shimmer->sizeHint()));
    column.show();
    const QRect disc =
        SpinnerPaint::drawn(QRectF(0, Spinner::kPadY, SpinnerPaint::kSmall, SpinnerPaint::kSmall));
    const struct {
        const char* name;
        QWidget* sign;
        QRect own;
        int least, most;
    } signs[] = {
        {"spinner", spinner, disc, 7, 9},
        {"shimmer", shimmer, shimmer->rect(), 25, 31},
    };
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        Motion::set(reduced);
        AnimClock::advance(1.0 / 60);
        QCoreApplication::processEvents();
        PaintedParts painted[2];
        QImage before[2];
        for (int i = 0; i < 2; ++i) {
            before[i] = signs[i].sign->grab().toImage();
            signs[i].sign->installEventFilter(&painted[i]);
        }
        for (int i = 0; i < 60; ++i) {
            AnimClock::advance(1.0 / 60);
            QCoreApplication::processEvents();
        }
        for (int i = 0; i < 2; ++i) signs[i].sign->removeEventFilter(&painted[i]);
        // Half a second on: a whole second brings the spinner round to
        // where it was.
        for (int i = 0; i < 30; ++i) AnimClock::advance(1.0 / 60);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(signs[i].name);
            EXPECT_GE(painted[i].paints, signs[i].least);
            EXPECT_LE(painted[i].paints, signs[i].most);
            for (const QRect& part : painted[i].parts) EXPECT_TRUE(signs[i].own.contains(part));
            EXPECT_NE(signs[i].sign->grab().toImage(), before[i]) << "it stood still";
        }
    }
}

// While only drawings of their own rate run, the clock wakes when one of
// them has a frame due, never at the display's every tick: a spinner alone
// wakes it as its spoke moves, and each wake makes that frame. A running
// animation brings the display's rate back.
TEST_F(ManualClock, TheClockSleepsUntilAFrameIsDue) {
    Spinner spinner;
    spinner.show();
    int frames = 0;
    FrameTicker::countFrames(true);
    FrameTicker::takeFrameCounts();
    const double start = AnimClock::now();
    int wakes = 0;
    while (AnimClock::now() < start + 1) {
        const double next = AnimClock::nextWake();
        ASSERT_TRUE(std::isfinite(next));
        AnimClock::advance(std::max(0.0, next - AnimClock::now()));
        ++wakes;
    }
    for (int n : FrameTicker::takeFrameCounts()) frames += n;
    FrameTicker::countFrames(false);
    // The first frame, a spoke every eighth of a second, and the one due
    // as the second ends.
    EXPECT_LE(wakes, 10);
    EXPECT_GE(frames, 8);
    EXPECT_EQ(frames, wakes) << "a wake that made no frame";

    Anim fade(&w, 0);
    fade.to(1, 0.5, Curve::linear());
    EXPECT_LE(AnimClock::nextWake() - AnimClock::now(), 1.0 / 24);
    fade.set(1);
    EXPECT_GT(AnimClock::nextWake() - AnimClock::now(), 0.0);
}

// A drawing at rest whose rest ends within a display frame before another
// drawing's frame makes its frame with that one, in the same wake; a rest
// that ends sooner, or with nothing else due, wakes the clock at its end.
TEST_F(ManualClock, ARestEndingJustBeforeAnotherFrameEndsWithIt) {
    const double frame = AnimClock::frameInterval();
    const struct {
        const char* name;
        double restBefore;  // how long before the other's frame the rest ends
        bool other;         // whether another drawing has a frame due
        bool atOther;       // the clock wakes at the other's frame, not the rest's end
    } cases[] = {
        {"half a frame before", frame / 2, true, true},
        {"just within a frame", frame * 0.9, true, true},
        {"two frames before", frame * 2, true, false},
        {"after it", -frame, true, true},
        {"nothing else due", frame / 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget restingOwner, otherOwner;
        restingOwner.show();
        otherOwner.show();
        FrameTicker resting(&restingOwner), other(&otherOwner);
        int restingFrames = 0;
        resting.onFrame([&](double) { ++restingFrames; });
        other.onFrame([](double) {});
        other.setMinInterval(0.05);
        resting.setEnabled(true);
        other.setEnabled(c.other);
        AnimClock::advance(frame);  // each makes its first frame
        const double otherDue = AnimClock::now() + 0.05;
        const double restEnd = otherDue - c.restBefore;
        resting.restUntil(restEnd);
        const double wake = AnimClock::nextWake();
        EXPECT_NEAR(wake, c.atOther ? otherDue : restEnd, 2e-3);
        // The wake makes the resting drawing's frame when its rest is over.
        restingFrames = 0;
        AnimClock::advance(wake - AnimClock::now());
        EXPECT_EQ(restingFrames, wake + 1e-3 >= restEnd ? 1 : 0);
    }
}
