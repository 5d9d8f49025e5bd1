// The new-chat screen's dot field and face follow the desktop's reduce-motion
// wish both ways while the window runs: opened with the wish, they stand
// still and start moving once it is taken back; moving, they show their
// still picture as soon as it comes, without waiting for anything else to
// repaint them.
#include <QScreen>
#include <QTest>

#include "chat/new_chat_screen.h"
#include "design/dot_field.h"
#include "design/face.h"
#include "new_chat_fixture.h"
#include "support/motion_wish.h"
#include "support/window_shows.h"

using namespace tavlen;

namespace {

// How many pixels of `r` differ between two pictures of the window.
int pixelsChanged(const QImage& a, const QImage& b, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

}  // namespace

class NewChatMotionTest : public NewChatFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        startDemo();
        store->newChat();
    }
    // Display ticks of the clock, the loop turned after each.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            AnimClock::advance(1.0 / 60);
            settle();
        }
    }
    static QImage shown(QWidget& root) { return windowShows(root); }
    // The field beside the column, where nothing lies over it, and the face.
    static QRect bare(QWidget& root, NewChatScreen& s) {
        const QPoint at = s.mapTo(&root, QPoint());
        return {at, QSize(s.column()->mapTo(&root, QPoint()).x() - at.x(), s.height())};
    }
    static QRect face(QWidget& root, NewChatScreen& s) {
        return {s.face()->mapTo(&root, QPoint()), s.face()->size()};
    }
    // Turns the clock on to a moment at which the moving picture surely
    // differs from the still one, and draws it: the eyes float well above
    // their rest and a crest of the wave crosses the bare strip (a crest
    // passes it only part of the time; between them its dots look plain).
    static bool toAMovingMoment(QWidget& root, NewChatScreen& s, DotField& field) {
        const QRect strip = bare(root, s).translated(-field.mapTo(&root, QPoint()));
        const DotField::Grid g = DotField::grid(QSizeF(field.size()), NewChatScreen::kPitch);
        auto differs = [&](double t) {
            if (FaceMotion::values(t, FaceState::idle).floatY > -2) return false;
            double crest = 0;
            for (int i = 0; g.ox + i * NewChatScreen::kPitch < strip.right() - 2; ++i)
                for (int j = 0; j < g.rows; ++j) crest = std::max(crest, DotField::wave(i, j, t));
            return crest > 0.1;
        };
        const double now = FaceMotion::now();
        double ahead = 0;
        while (ahead < 60 && !(differs(now + ahead) && differs(now + ahead + 0.25))) ahead += 1.0 / 60;
        if (ahead >= 60) return false;
        AnimClock::advance(ahead);
        frames(6);
        return true;
    }
};

TEST_F(NewChatMotionTest, OpenedWithReducedMotionItMovesOnceMotionComesBack) {
    MotionWishKept kept(900.0);
    Motion::set(true);
    auto root = window();
    NewChatScreen* s = screen(*root);
    ASSERT_TRUE(s);
    auto* field = s->findChild<DotField*>();
    ASSERT_TRUE(field);
    const QRect strip = bare(*root, *s);
    ASSERT_GT(strip.width(), 20);
    FrameTicker::countFrames(true);
    FrameTicker::takeFrameCounts();
    frames(30);
    auto counts = FrameTicker::takeFrameCounts();
    EXPECT_EQ(counts.value(QStringLiteral("DotField")), 0);
    EXPECT_EQ(counts.value(QStringLiteral("TavlenFace")), 0);
    EXPECT_FALSE(field->isAnimating());
    EXPECT_FALSE(s->face()->isAnimating());
    const QImage still = shown(*root);

    Motion::set(false);
    frames(60);
    counts = FrameTicker::takeFrameCounts();
    EXPECT_GT(counts.value(QStringLiteral("DotField")), 0);
    EXPECT_GT(counts.value(QStringLiteral("TavlenFace")), 0);
    EXPECT_TRUE(field->isAnimating());
    EXPECT_TRUE(s->face()->isAnimating());
    // The wave runs over the field where nothing covers it.
    ASSERT_TRUE(toAMovingMoment(*root, *s, *field));
    EXPECT_GT(pixelsChanged(still, shown(*root), strip), 0);
}

TEST_F(NewChatMotionTest, MovingItShowsItsStillPictureAsSoonAsMotionIsReduced) {
    MotionWishKept kept(900.0);
    Motion::set(false);
    auto root = window();
    NewChatScreen* s = screen(*root);
    ASSERT_TRUE(s);
    auto* field = s->findChild<DotField*>();
    ASSERT_TRUE(field);
    frames(120);  // the entrance is over
    ASSERT_TRUE(toAMovingMoment(*root, *s, *field));
    ASSERT_TRUE(field->isAnimating());
    ASSERT_TRUE(s->face()->isAnimating());
    const QImage moving = shown(*root);

    Motion::set(true);
    settle();
    const QImage switched = shown(*root);
    EXPECT_FALSE(field->isAnimating());
    EXPECT_FALSE(s->face()->isAnimating());
    // The still picture, as a whole repaint of everything draws it.
    for (QWidget* w : root->findChildren<QWidget*>()) w->update();
    root->update();
    settle();
    const QImage whole = shown(*root);
    const struct {
        const char* name;
        QRect r;
    } parts[] = {{"field", bare(*root, *s)}, {"face", face(*root, *s)}};
    for (const auto& part : parts) {
        EXPECT_GT(pixelsChanged(moving, whole, part.r), 0) << part.name << ": the moving frame looks still";
        EXPECT_EQ(pixelsChanged(switched, whole, part.r), 0) << part.name << ": the last frame stayed";
    }
}
