#include "design/dot_field.h"
#include "design/dot_matrix.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTest>

#include "design/anim.h"
#include "design/face.h"
#include "design/solid_shape.h"
#include "design/theme.h"
#include "repaint_probe.h"
#include "svg_shots.h"
#include "support/shared_state.h"
#include "support/window_shows.h"

using namespace tavlen;

TEST(DotText, GlyphsWidthsAndSkippedCharacters) {
    EXPECT_EQ(DotText::rows("tavlen"), DotText::rows("TAVLEN"));
    EXPECT_EQ(DotText::rows("TAVLEN").size(), 6);
    // A space leaves no gap beyond the usual blank column.
    EXPECT_EQ(DotText::rows("TA VL"), DotText::rows("TAVL"));
    EXPECT_EQ(DotText::widthFor("123 ?", 14), 0);
    EXPECT_EQ(DotText::widthFor("", 14), 0);
    EXPECT_EQ(DotText::widthFor("L", 14), 10);       // 5 columns × 2
    EXPECT_EQ(DotText::widthFor("TAVLEN", 14), 70);  // (30 + 5) × 2

    // The given glyphs, row by row.
    const auto l = DotText::rows("L").first();
    ASSERT_EQ(l.size(), 7);
    EXPECT_EQ(l[0], (QList<bool>{true, false, false, false, false}));
    EXPECT_EQ(l[6], (QList<bool>{true, true, true, true, true}));
    const auto n = DotText::rows("N").first();
    EXPECT_EQ(n[1], (QList<bool>{true, true, false, false, true}));
    for (const auto& g : DotText::rows("TAVLEN")) {
        ASSERT_EQ(g.size(), 7);
        for (const auto& row : g) EXPECT_EQ(row.size(), 5);
    }

    DotText view("Tavlen", 14, T::fg);
    EXPECT_EQ(view.sizeHint(), QSize(70, 14));
    EXPECT_EQ(view.accessibleName(), "Tavlen");
}

TEST(DotText, DotsSitInTheirCells) {
    // Height 14: pitch 2, dots of 1.6 centred in each cell. Draw at 10× to read pixels.
    QImage img(700, 140, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    DotText::paint(p, QPointF(0, 0), "TAVLEN", 140, Qt::black);
    p.end();
    // T: top row is five dots; the centre of cell (0, 0) is (10, 10).
    EXPECT_EQ(img.pixelColor(10, 10).rgb(), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixelColor(1, 1).rgb(), qRgb(255, 255, 255));    // the cell's corner is clear
    EXPECT_EQ(img.pixelColor(10, 30).rgb(), qRgb(255, 255, 255));  // T has no dot at (0, 1)
    // The blank column after T (column 5) is clear; A starts at column 6.
    EXPECT_EQ(img.pixelColor(110, 30).rgb(), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixelColor(130, 30).rgb(), qRgb(0, 0, 0));
    for (bool dark : {true, false}) {
        QImage shot(300, 60, QImage::Format_ARGB32_Premultiplied);
        shot.fill(T::bg.resolve(dark));
        QPainter s(&shot);
        DotText::paint(s, QPointF(20, 10), "Tavlen", 14, T::fg.resolve(dark));
        DotText::paint(s, QPointF(120, 10), "TAVLEN", 28, T::brand.resolve(dark));
        s.end();
        saveShot(shot, dark ? "dot_text_dark.png" : "dot_text_light.png");
    }
}

TEST(DotGrid, DotsEveryStepFromHalfAStep) {
    QImage img(100, 50, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    DotGrid::paint(p, QSizeF(100, 50), 20, Qt::black);
    p.end();
    int dots = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            if (img.pixelColor(x, y).alpha() > 100) {
                EXPECT_TRUE(x % 20 == 9 || x % 20 == 10) << x << "," << y;
                EXPECT_TRUE(y % 20 == 9 || y % 20 == 10) << x << "," << y;
                ++dots;
            }
    // Ten dots of about 2×2 device pixels each.
    EXPECT_GE(dots, 10);
    EXPECT_LE(dots, 40);
}

TEST(DotField, GridWaveNearnessAndMask) {
    auto g = DotField::grid(QSizeF(240, 100), 24);
    EXPECT_EQ(g.columns, 11);
    EXPECT_EQ(g.ox, 0);
    g = DotField::grid(QSizeF(250, 100), 24);
    EXPECT_EQ(g.columns, 12);
    EXPECT_EQ(g.ox, -7);
    g = DotField::grid(QSizeF(1200, 800), 24);
    EXPECT_EQ(g.columns, 51);
    EXPECT_EQ(g.rows, 35);

    struct Case {
        double distance;
        qreal radius;
        bool red;
    };
    const Case cases[] = {{190, 1.15, false},
                          {191, 1.15, false},
                          {54, 1.15 + 1.6 * (1 - 54.0 / 190), false},
                          {53, 1.15 + 1.6 * (1 - 53.0 / 190), true},
                          {0, 2.75, true}};
    for (const Case& c : cases) {
        const auto d = DotField::dot(c.distance, 0, 1);
        EXPECT_NEAR(d.radius, c.radius, 1e-9) << c.distance;
        EXPECT_EQ(d.red, c.red) << c.distance;
    }
    EXPECT_NEAR(DotField::dot(54, 0, 1).radius, 2.30, 0.01);
    EXPECT_NEAR(DotField::dot(1000, 0.1, 0.75).opacity, 0.19 * 0.75, 1e-12);
    EXPECT_NEAR(DotField::dot(0, 0, 0.85).opacity, (0.55 + 1.6 * 0.28) * 0.85, 1e-12);

    EXPECT_EQ(DotField::wave(0, 0, 0), 0);
    EXPECT_NEAR(DotField::wave(0, 0, -M_PI / 2 / 0.9), 0.22, 1e-12);

    const QSizeF s(1000, 500);
    EXPECT_EQ(DotField::mask(500, 200, s), 1);
    EXPECT_EQ(DotField::mask(500 + 362, 200, s), 1);  // within 0.3625 of the width
    EXPECT_LT(DotField::mask(500 + 400, 200, s), 1);
    EXPECT_GT(DotField::mask(1000, 500, s), 0);                           // corners dimmed, not gone
    EXPECT_LT(DotField::mask(1000, 500, s), DotField::mask(1000, 0, s));  // lower corners most
}

TEST(DotField, PointerEasesAndReducedMotionStandsStill) {
    FieldPointer ptr;
    ptr.tx = 100;
    ptr.ty = 50;
    ptr.x = 0;
    ptr.y = 0;
    QImage img;
    DotField::render(img, QSizeF(200, 100), 1, 24, 0, &ptr, {true, false});
    EXPECT_NEAR(ptr.x, 12, 1e-9);
    EXPECT_NEAR(ptr.y, 6, 1e-9);

    // With reduced motion the time does not matter: no wave.
    QImage a, b;
    DotField::render(a, QSizeF(300, 200), 1, 24, 0, nullptr, {true, true});
    DotField::render(b, QSizeF(300, 200), 1, 24, 12.3, nullptr, {true, true});
    EXPECT_EQ(a, b);
    QImage c;
    DotField::render(c, QSizeF(300, 200), 1, 24, 12.3, nullptr, {true, false});
    EXPECT_NE(a, c);

    auto shared = std::make_shared<FieldPointer>();
    DotField field(24, shared);
    field.resize(300, 200);
    EXPECT_FALSE(field.isAnimating());
    field.show();
    EXPECT_TRUE(field.isAnimating());
    field.hide();
    EXPECT_FALSE(field.isAnimating());
}

TEST(DotField, FramesInBothThemes) {
    FieldPointer ptr;
    ptr.x = ptr.tx = 700;
    ptr.y = ptr.ty = 300;
    for (bool dark : {true, false}) {
        QImage field;
        DotField::render(field, QSizeF(1180, 780), 1, 24, 10.0, &ptr, {dark, false});
        QImage shot(field.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(T::bg.resolve(dark));
        QPainter p(&shot);
        p.drawImage(0, 0, field);
        p.end();
        // The dot under the pointer is brand red.
        const auto g = DotField::grid(QSizeF(1180, 780), 24);
        const int i = int(std::lround((700 - g.ox) / 24)), j = int(std::lround((300 - g.oy) / 24));
        const QColor red = shot.pixelColor(int(g.ox + i * 24), int(g.oy + j * 24));
        EXPECT_GT(red.red(), red.green() + 40) << dark;
        EXPECT_TRUE(saveShot(shot, dark ? "dot_field_dark.png" : "dot_field_light.png"));
    }
}

// A frame repaints the dots it changed and nothing else: every pixel that
// changed lies in what was repainted (or under the cover), that is a small
// part of the field, nothing under the cover is repainted, and the frame drawn part by part
// matches one drawn whole at the same time.
TEST(DotField, AFrameRepaintsOnlyTheDotsItChanged) {
    const AnimClockGuard animRestored;
    AnimClock::setInstant(false);
    AnimClock::setManualTime(500.0);
    // A glow easing along the lower rows: dots growing and shrinking lie in
    // the same rows as plain ones, whose pixels reach less far.
    auto pointer = std::make_shared<FieldPointer>();
    pointer->x = 60;
    pointer->y = 250;
    pointer->tx = 140;
    pointer->ty = 270;
    DotField field(24, pointer);
    field.resize(480, 320);
    const QRect cover(150, 100, 180, 120);
    field.setCover([cover] { return QRegion(cover); });
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    RepaintProbe probe(&field);
    QImage before = probe.shot();
    int changedSeen = 0;
    for (int i = 0; i < 6; ++i) {
        const QRegion painted = probe.tick(DotField::kMinInterval);
        const QImage after = probe.shot();
        // What changed under the cover is hidden there: drawn, not shown.
        const auto [changed, outside] = RepaintProbe::changed(before, after, painted + cover);
        EXPECT_EQ(outside, 0) << "frame " << i;
        EXPECT_LT(RepaintProbe::area(painted), 480 * 320 / 3) << "frame " << i;
        EXPECT_FALSE(painted.intersects(cover)) << "frame " << i;
        changedSeen += changed;
        before = after;
    }
    EXPECT_GT(changedSeen, 0);  // the wave moved

    QImage whole;
    // The glow where the last frame left it: a pointer at its target stays.
    FieldPointer settled{pointer->x, pointer->y, pointer->x, pointer->y};
    DotField::render(whole, QSizeF(480, 320), 1, 24, FaceMotion::now(), &settled, {Theme::dark(), false});
    QImage expected(before.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(field.palette().color(QPalette::Window));  // what a grab paints under the field
    QPainter p(&expected);
    p.drawImage(0, 0, whole);
    p.end();
    EXPECT_EQ(RepaintProbe::changed(expected, before, QRegion()).first, 0);
    AnimClock::setManualTime(std::nullopt);
}

namespace {
// An opaque box with rounded corners, smoothed at their edge as the
// composer's box and the cards' panel are, over the field.
class RoundedBox : public QWidget {
public:
    static constexpr qreal kRadius = 16;
    using QWidget::QWidget;
    QPainterPath shape() const {
        QPainterPath path;
        path.addRoundedRect(QRectF(geometry()), kRadius, kRadius);
        return path;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        p.fillPath(path, QColor(0x20, 0x20, 0x24));
    }
};
}  // namespace

// A box over the field hides its dots only where it paints fully: at its
// rounded corners' smoothed edge a dot that changes is repainted, and what
// the window shows there after many frames is what a whole paint shows.
TEST(DotField, AFrameRepaintsTheDotsUnderARoundedCornersEdge) {
    const AnimClockGuard animRestored;
    AnimClock::setInstant(false);
    AnimClock::setManualTime(500.0);
    QWidget host;
    host.resize(480, 320);
    // The glow eases from a far corner to the box's middle: the dots under
    // the box's corners grow and shrink as it passes.
    auto pointer = std::make_shared<FieldPointer>();
    pointer->x = 470;
    pointer->y = 310;
    DotField field(24, pointer, &host);
    field.setGeometry(host.rect());
    // Each corner's curve runs through a dot's centre.
    const auto g = DotField::grid(QSizeF(480, 320), 24);
    const qreal in = RoundedBox::kRadius * (1 - M_SQRT1_2);
    const int left = int(std::lround(g.ox + 4 * 24 - in)), top = int(std::lround(g.oy + 3 * 24 - in));
    const int side = int(std::lround(6 * 24 + 2 * in));
    RoundedBox box(&host);
    box.setGeometry(left, top, side, side - 48);
    field.setCover([&box] { return coveredPixels(box.shape()); });
    pointer->tx = box.geometry().center().x();
    pointer->ty = box.geometry().center().y();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (int i = 0; i < 40; ++i) {
        AnimClock::advance(DotField::kMinInterval);
        QCoreApplication::processEvents();
    }
    const QImage partly = windowShows(host);
    // What a whole paint shows: the field's frame as it stands, the box
    // drawn over it.
    QImage whole = field.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&whole);
        p.translate(box.pos());
        box.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    whole = whole.convertToFormat(QImage::Format_ARGB32);
    const QRect r = box.geometry();
    const int c = int(RoundedBox::kRadius);
    for (const QPoint at : {r.topLeft(), QPoint(r.right() - c, r.top()), QPoint(r.left(), r.bottom() - c),
                            QPoint(r.right() - c, r.bottom() - c)}) {
        const QRect corner(at, QSize(c + 1, c + 1));
        EXPECT_EQ(RepaintProbe::changed(partly.copy(corner), whole.copy(corner), QRegion()).first, 0)
            << "corner at " << at.x() << "," << at.y();
    }
    // What the cover hides is all inside the box, and most of it.
    const QRegion cover = coveredPixels(box.shape());
    EXPECT_TRUE((cover - QRegion(r)).isEmpty());
    EXPECT_GT(RepaintProbe::area(cover), qint64(r.width()) * r.height() * 9 / 10);
    AnimClock::setManualTime(std::nullopt);
}

// The wave alone moves at 20 frames a second; while the glow follows the
// pointer, at 30. A display's 60 ticks make one second.
TEST(DotField, TheWaveAloneTakesTwentyFramesASecondAndTheGlowThirty) {
    const AnimClockGuard animRestored;
    AnimClock::setInstant(false);
    AnimClock::setManualTime(500.0);
    auto pointer = std::make_shared<FieldPointer>();
    DotField field(24, pointer);
    field.resize(480, 320);
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    const FrameCountGuard countsBack;
    FrameTicker::countFrames(true);
    auto aSecond = [] {
        FrameTicker::takeFrameCounts();
        for (int i = 0; i < 60; ++i) AnimClock::advance(1.0 / 60);
        return FrameTicker::takeFrameCounts().value(QStringLiteral("DotField"));
    };
    EXPECT_NEAR(aSecond(), 20, 1) << "no pointer";
    pointer->tx = 240;  // the pointer comes in: the glow flies to it
    pointer->ty = 160;
    EXPECT_NEAR(aSecond(), 30, 1) << "following";
    pointer->x = pointer->tx;  // there
    pointer->y = pointer->ty;
    EXPECT_NEAR(aSecond(), 20, 1) << "resting over the field";
    AnimClock::setManualTime(std::nullopt);
}
