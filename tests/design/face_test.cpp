#include "design/face.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <memory>

#include "design/anim.h"
#include "design/t.h"
#include "repaint_probe.h"
#include "svg_shots.h"
#include "support/shared_state.h"

using namespace tavlen;

TEST(FaceMotion, SpringCurve) {
    struct Case {
        double x, y;
    };
    const Case cases[] = {{-0.5, 0}, {0, 0}, {0.07, 0.22}, {0.29, 1.06}, {0.335, 1.05}, {1, 1}, {2, 1}};
    for (const Case& c : cases) EXPECT_NEAR(FaceMotion::spring(c.x), c.y, 1e-12) << c.x;
    EXPECT_NEAR(FaceMotion::spring(1.0 / 6), 0.22 + 0.5 * (1.0 / 6 - 0.07) / 0.1, 1e-12);
}

TEST(FaceMotion, BlinkClosesAndSpringsOpen) {
    struct Case {
        double phase, width, height;
    };
    const Case cases[] = {
        {0.5, 1, 1}, {0.90, 1, 1}, {0.915, 1.02, 0.77}, {0.93, 1.08, 0.08}, {0.9999999, 1, 1},
    };
    for (const Case& c : cases) {
        const QSizeF b = FaceMotion::blink(c.phase * 5.2, 5.2);
        EXPECT_NEAR(b.width(), c.width, 1e-5) << c.phase;
        EXPECT_NEAR(b.height(), c.height, 1e-5) << c.phase;
    }
}

TEST(FaceMotion, IdleGlanceFollowsItsKeyframes) {
    // t = 2.9 s is phase 0.29 of the 10-second cycle.
    const FaceMotion::Values at29 = FaceMotion::values(2.9, FaceState::idle);
    const double f = FaceMotion::spring(1.0 / 6);
    EXPECT_NEAR(f, 0.703, 0.001);
    EXPECT_NEAR(at29.glance.x(), 6 * f, 1e-6);
    EXPECT_NEAR(at29.glance.y(), -2 * f, 1e-6);
    EXPECT_NEAR(at29.glance.x(), 4.22, 0.01);
    const FaceMotion::Values at31 = FaceMotion::values(3.1, FaceState::idle);
    EXPECT_NEAR(FaceMotion::spring(0.5), 1.0014, 1e-4);
    EXPECT_NEAR(at31.glance.x(), 6 * FaceMotion::spring(0.5), 1e-6);
    // Before the first frame's time: the first point; one frame: its point.
    const std::pair<double, QPointF> one[] = {{0.5, {3, 4}}};
    EXPECT_EQ(FaceMotion::keyframes(0.2, one), QPointF(3, 4));
    const std::pair<double, QPointF> two[] = {{0.5, {3, 4}}, {0.8, {5, 6}}};
    EXPECT_EQ(FaceMotion::keyframes(0.2, two), QPointF(3, 4));
    EXPECT_EQ(FaceMotion::keyframes(0.9, two), QPointF(5, 6));
}

TEST(FaceMotion, StateValues) {
    const auto still = FaceMotion::values(123.4, FaceState::still);
    EXPECT_EQ(still.floatY, 0);
    EXPECT_EQ(still.glance, QPointF(0, 0));
    EXPECT_EQ(still.glowOpacity, 0.75);
    EXPECT_EQ(still.outerGlow, 8);
    EXPECT_EQ(still.innerGlow, 2);

    // Thinking at the peak of its pulse (t = 0.8): brightest, widest glow.
    const auto thinking = FaceMotion::values(0.8, FaceState::thinking);
    EXPECT_NEAR(thinking.glowOpacity, 0.95, 1e-9);
    EXPECT_NEAR(thinking.outerGlow, 13, 1e-9);
    EXPECT_NEAR(thinking.innerGlow, 3, 1e-9);
    EXPECT_NEAR(thinking.glance.x(), 6, 1e-9);
    EXPECT_NEAR(thinking.glance.y(), -5, 1e-9);
    EXPECT_NEAR(thinking.floatY, -1.25 * (1 - std::cos(2 * M_PI * 0.8 / 6)), 1e-12);

    // Speaking: the right eye runs 0.18 s ahead of the left.
    const auto a = FaceMotion::values(0.5, FaceState::speaking);
    EXPECT_NEAR(a.leftHeight, 0.62 + 0.44, 1e-9);
    const auto b = FaceMotion::values(0.32, FaceState::speaking);
    EXPECT_NEAR(b.rightHeight, a.leftHeight, 1e-9);

    // Eyes: the line 60 % down stays at 50.2 whatever the height.
    FaceMotion::Values closed;
    closed.leftHeight = 0.08;
    const auto [left, right] = FaceMotion::eyes(closed);
    EXPECT_NEAR(left.top() + 0.6 * left.height(), 50.2, 1e-9);
    EXPECT_NEAR(right.top() + 0.6 * right.height(), 50.2, 1e-9);
    EXPECT_NEAR(left.center().x(), 37.5, 1e-9);
    EXPECT_NEAR(right.height(), 27, 1e-9);
}

TEST(FaceView, ReducedMotionDrawsStillAndHiddenFacesDoNotTick) {
    const AnimClockGuard animRestored;
    EXPECT_EQ(TavlenFace::drawn(FaceState::thinking, true, 55), std::make_pair(FaceState::still, 0.0));
    EXPECT_EQ(TavlenFace::drawn(FaceState::speaking, false, 55), std::make_pair(FaceState::speaking, 55.0));
    EXPECT_EQ(TavlenFace::drawn(FaceState::still, false, 55), std::make_pair(FaceState::still, 0.0));

    TavlenFace face(64, FaceState::idle);
    EXPECT_FALSE(face.isAnimating());
    face.show();
    EXPECT_TRUE(face.isAnimating());
    face.setState(FaceState::still);
    EXPECT_FALSE(face.isAnimating());
    face.setState(FaceState::thinking);
    EXPECT_TRUE(face.isAnimating());
    face.hide();
    EXPECT_FALSE(face.isAnimating());
    face.show();
    AnimClock::setInstant(true);
    EXPECT_FALSE(face.isAnimating());
    AnimClock::setInstant(false);
    face.hide();
    face.show();
    EXPECT_TRUE(face.isAnimating());
}

TEST(FaceDraw, DiscEyesAndGlowsAtKnownPoints) {
    const double size = 200;
    const double halo = TavlenFace::halo(size);
    for (bool dark : {true, false}) {
        QImage img(int(size + 2 * halo), int(size + 2 * halo), QImage::Format_ARGB32_Premultiplied);
        img.fill(T::bg.resolve(dark));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Painted through a translated painter, as a row or a child view does:
        // the eyes move with the disc.
        p.translate(halo / 2, halo / 2);
        TavlenFace::paint(p, QRectF(halo / 2, halo / 2, size, size), 0, FaceState::still);
        p.end();
        auto at = [&](double ux, double uy) { return img.pixelColor(int(halo + ux * 2), int(halo + uy * 2)); };
        // Eye centre (37.5, 50.2 - 0.6*27 + 13.5): white.
        EXPECT_EQ(at(37.5, 47.5).rgb(), qRgb(255, 255, 255));
        EXPECT_EQ(at(62.5, 47.5).rgb(), qRgb(255, 255, 255));
        // Between the eyes: the dark disc, lifted by the red glow.
        const QColor between = at(50, 50);
        EXPECT_GT(between.red(), between.blue());
        // Far from the eyes, near the disc's lower edge: the disc's outer colour.
        const QColor low = at(50, 95);
        EXPECT_LE(std::abs(low.red() - 0x0D), 3);
        EXPECT_LE(std::abs(low.blue() - 0x0F), 3);
    }
}

TEST(FaceDraw, FramesOfEveryStateInBothThemes) {
    const QList<double> sizes = {24, 64, 200};
    for (bool dark : {true, false}) {
        const QColor bg = T::bg.resolve(dark);
        QImage img(6 * 240, 3 * 240 + 3 * 30, QImage::Format_ARGB32_Premultiplied);
        img.fill(bg);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        struct Frame {
            FaceState state;
            double t;
        };
        const Frame frames[] = {
            {FaceState::still, 0},      {FaceState::idle, 3.1},     {FaceState::idle, 5.2 * 0.93},
            {FaceState::thinking, 0.8}, {FaceState::thinking, 0.0}, {FaceState::speaking, 0.5},
        };
        int row = 0;
        for (double size : sizes) {
            int col = 0;
            for (const Frame& f : frames) {
                const double halo = TavlenFace::halo(size);
                const QRectF cell(col * 240, row * 270, 240, 270);
                const QRectF face(cell.center().x() - size / 2, cell.top() + 20 + (200 - size) / 2, size, size);
                Q_UNUSED(halo);
                TavlenFace::paint(p, face, f.t, f.state);
                ++col;
            }
            ++row;
        }
        p.end();
        EXPECT_TRUE(saveShot(img, dark ? "face_frames_dark.png" : "face_frames_light.png"));
    }
}

// A resting face on a clock the test turns by hand.
class FaceFrames : public ::testing::Test {
protected:
    AnimClockGuard animBack;
    void SetUp() override {
        AnimClock::setInstant(false);
        AnimClock::setManualTime(700.0);
        face = std::make_unique<TavlenFace>(60, FaceState::idle);
        face->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(face.get()));
    }
    void TearDown() override {
        face.reset();
        AnimClock::setManualTime(std::nullopt);
    }
    std::unique_ptr<TavlenFace> face;
};

// A ticking face repaints the part its eyes were in and go to, and nothing
// else: every pixel a frame changed lies in it, and it is smaller than the
// face. Its eyes glance, float and blink on the way.
TEST_F(FaceFrames, AFrameRepaintsOnlyTheEyes) {
    RepaintProbe probe(face.get());
    QImage before = probe.shot();
    int changedSeen = 0;
    // Ten seconds hold a whole glance and at least one blink.
    for (int i = 0; i < 10 * 20; ++i) {
        const QRegion painted = probe.tick(1.0 / 20);
        const QImage after = probe.shot();
        const auto [changed, outside] = RepaintProbe::changed(before, after, painted);
        ASSERT_EQ(outside, 0) << "frame " << i;
        ASSERT_LT(RepaintProbe::area(painted), face->width() * face->height()) << "frame " << i;
        changedSeen += changed;
        before = after;
    }
    EXPECT_GT(changedSeen, 0);
}

// A face at rest floats a quarter of a pixel only every few display frames:
// the frames between repaint nothing, and a frame that repaints changes
// what shows.
TEST_F(FaceFrames, AFrameWhoseEyesStayRepaintsNothing) {
    RepaintProbe probe(face.get());
    probe.tick(1.0 / 60);
    QImage before = probe.shot();
    int repainted = 0, frames = 0;
    for (; frames < 3 * 60; ++frames) {
        const QRegion painted = probe.tick(1.0 / 60);
        const QImage after = probe.shot();
        const auto [changed, outside] = RepaintProbe::changed(before, after, painted);
        ASSERT_EQ(outside, 0) << "frame " << frames;
        if (!painted.isEmpty()) ++repainted;
        before = after;
    }
    EXPECT_GT(repainted, 0);
    EXPECT_LT(repainted, frames / 2);
}

// A face at rest asks the clock for a frame only when its eyes will look or
// lie otherwise: over ten seconds (glances and blinks among them) the clock
// sleeps through most display frames, each of which would have shown what
// the face showed when the clock last woke. A new state wakes it at once.
TEST_F(FaceFrames, AFaceAtRestLetsTheClockSleepUntilItsEyesChange) {
    RepaintProbe probe(face.get());
    probe.tick(1.0 / 60);
    const double step = AnimClock::frameInterval();
    // The face as a paint at the clock's time `clock` draws it.
    auto drawnAt = [&](double clock) {
        QImage img(face->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        TavlenFace::paint(p, face->faceRect(), FaceMotion::now() - AnimClock::now() + clock, FaceState::idle);
        return img;
    };
    const double start = AnimClock::now();
    int wakes = 0, sleptThrough = 0;
    while (AnimClock::now() < start + 10) {
        const double woke = AnimClock::now();
        const double next = AnimClock::nextWake();
        ASSERT_TRUE(std::isfinite(next));
        ASSERT_GE(next - woke, step - 1e-3) << "sooner than the display's next frame";
        const QImage shown = drawnAt(woke);
        for (double t = woke + step; t < next - 1e-3; t += step, ++sleptThrough)
            ASSERT_EQ(drawnAt(t), shown) << "slept through a change at " << t - start << " s";
        probe.tick(next - woke);
        ++wakes;
    }
    EXPECT_GT(wakes, 30) << "the face stood still";
    EXPECT_GT(sleptThrough, wakes) << "the clock woke for most display frames";

    face->setState(FaceState::thinking);
    EXPECT_LE(AnimClock::nextWake() - AnimClock::now(), step + 1e-3);
}
