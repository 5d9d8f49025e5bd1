#include "design/blur.h"
#include "design/effects.h"
#include "design/reveal.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "design/anim.h"
#include "design/drawn_text.h"
#include "design/fonts.h"
#include "design/t.h"
#include "svg_shots.h"
#include "support/shared_state.h"

using namespace tavlen;

TEST(Blur, SpreadsLikeAGaussianAndKeepsTheTotal) {
    for (double sigma : {1.0, 2.5, 6.0, 14.0}) {
        QImage img(121, 121, QImage::Format_Alpha8);
        img.fill(0);
        // A 21×21 solid block in the middle.
        for (int y = 50; y <= 70; ++y)
            for (int x = 50; x <= 70; ++x) img.scanLine(y)[x] = 255;
        const QImage out = Blur::blurred(img, sigma);
        double before = 21.0 * 21 * 255, after = 0;
        for (int y = 0; y < 121; ++y)
            for (int x = 0; x < 121; ++x) after += out.constScanLine(y)[x];
        EXPECT_NEAR(after / before, 1.0, 0.08) << sigma;
        // Symmetric and falling off from the centre.
        EXPECT_NEAR(out.constScanLine(60)[40], out.constScanLine(60)[80], 3) << sigma;
        EXPECT_GE(out.constScanLine(60)[60], out.constScanLine(60)[45]) << sigma;
        EXPECT_GT(out.constScanLine(60)[49], 0) << sigma;
    }
    // The spread grows with sigma: 10 px beyond the block's edge.
    QImage img(101, 101, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(40, 40, 21, 21, Qt::white);
    EXPECT_LT(qAlpha(Blur::blurred(img, 2).pixel(71, 50)), qAlpha(Blur::blurred(img, 8).pixel(71, 50)));
}

TEST(Blur, ShadowsAreCached) {
    QPainterPath r;
    r.addRoundedRect(QRectF(0, 0, 80, 30), 15, 15);
    // The cache lasts for the process: each run of this test draws under a
    // key of its own.
    static int run = 0;
    const QString key = QStringLiteral("test-capsule-80x30-run%1").arg(++run);
    const int before = Blur::cachedCount();
    QPointF origin;
    const QImage a = Blur::shadow(key, r, 10, QColor(0, 0, 0, 90), 1, &origin);
    const QImage b = Blur::shadow(key, r, 10, QColor(0, 0, 0, 90), 1, &origin);
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(Blur::cachedCount(), before + 1);
    EXPECT_NEAR(origin.x(), -Blur::margin(10), 1e-9);
    Blur::shadow(key, r, 10, QColor(0, 0, 0, 90), 2, &origin);
    EXPECT_EQ(Blur::cachedCount(), before + 2);
}

// A shadow is the shape filled with its colour and blurred, whichever way it
// is worked out: every channel of every pixel within a step or two of the
// colour's own blur, at both pixel ratios.
TEST(Blur, ShadowIsTheBlurOfTheFilledShape) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, 120, 46), 18, 18);
    const QColor color(20, 40, 200, 140);
    for (const qreal dpr : {1.0, 2.0}) {
        for (const double radius : {6.0, 24.0}) {
            SCOPED_TRACE(std::to_string(dpr) + " " + std::to_string(radius));
            QPointF origin;
            const QImage got = Blur::shadow(QStringLiteral("test-filled-%1-%2").arg(dpr).arg(radius), shape, radius,
                                            color, dpr, &origin);
            const double m = Blur::margin(radius);
            const QRectF bounds = shape.boundingRect().adjusted(-m, -m, m, m);
            QImage filled(int(std::ceil(bounds.width() * dpr)), int(std::ceil(bounds.height() * dpr)),
                          QImage::Format_ARGB32_Premultiplied);
            filled.fill(Qt::transparent);
            {
                QPainter p(&filled);
                p.setRenderHint(QPainter::Antialiasing);
                p.scale(dpr, dpr);
                p.translate(-bounds.topLeft());
                p.fillPath(shape, color);
            }
            const QImage want = Blur::blurred(filled, Blur::sigmaFor(radius) * dpr)
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_EQ(got.devicePixelRatio(), dpr);
            int worst = 0;
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x) {
                    const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
                    worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                      std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                }
            EXPECT_LE(worst, 2);
            // A short blur leaves the middle the colour itself; the corners
            // get nothing.
            if (radius < 10) EXPECT_NEAR(qAlpha(got.pixel(got.width() / 2, got.height() / 2)), 140, 2);
            EXPECT_EQ(qAlpha(got.pixel(0, 0)), 0);
        }
    }
}

TEST(Reveal, TimingAndLook) {
    EXPECT_NEAR(Reveal::delayFor(3), 0.25, 1e-12);
    EXPECT_NEAR(Reveal::delayFor(0), 0.04, 1e-12);
    EXPECT_EQ(Reveal::delayFor(-1), 0);
    const auto hidden = Reveal::lookAt(0, 14);
    EXPECT_EQ(hidden.opacity, 0);
    EXPECT_EQ(hidden.offset, 14);
    EXPECT_EQ(hidden.scale, 0.985);
    EXPECT_EQ(hidden.blur, 10);
    const auto shown = Reveal::lookAt(1, 14);
    EXPECT_EQ(shown.opacity, 1);
    EXPECT_EQ(shown.offset, 0);
    EXPECT_EQ(shown.scale, 1);
    EXPECT_EQ(shown.blur, 0);
}

TEST(Reveal, AnimatesOnceAfterItsDelayOnTheClock) {
    const AnimClockGuard animRestored;
    AnimClock::setManualTime(100.0);
    QWidget host;
    host.resize(200, 100);
    auto* label = new QLabel("Reveal", &host);
    // Black on the white frame below, whatever theme an earlier test left.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    auto* r = Reveal::apply(label, 3);
    host.show();
    EXPECT_TRUE(r->isOn());
    EXPECT_EQ(r->progress(), 0);
    AnimClock::advance(0.24);
    EXPECT_EQ(r->progress(), 0);  // still waiting for its 0.25 s delay
    auto darkPixels = [&host] {
        QImage img(host.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        host.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_EQ(darkPixels(), 0);  // not shown yet
    AnimClock::advance(0.01 + 0.38);
    const qreal mid = r->progress();
    EXPECT_GT(mid, 0.5);  // the landing curve is fast at first
    EXPECT_LT(mid, 1);
    // A frame half-way: blurred, faded, lower.
    QImage frame(host.size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    host.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    saveShot(frame, "effect_reveal_mid.png");
    const int blurred = darkPixels();
    AnimClock::advance(0.39);
    EXPECT_EQ(r->progress(), 1);
    EXPECT_GT(darkPixels(), blurred);  // sharp and opaque once landed
    EXPECT_FALSE(r->isEnabled());      // drawn directly from now on
    // Hidden and shown again: no second reveal.
    label->hide();
    label->show();
    EXPECT_EQ(r->progress(), 1);
    AnimClock::setManualTime(std::nullopt);
}

TEST(Reveal, InstantClockShowsTheFinalStateAtOnce) {
    const AnimClockGuard animRestored;
    AnimClock::setInstant(true);
    QWidget host;
    auto* label = new QLabel("Now", &host);
    auto* r = Reveal::apply(label, 5);
    host.show();
    EXPECT_EQ(r->progress(), 1);
    EXPECT_FALSE(r->isEnabled());
    AnimClock::setInstant(false);
}

TEST(Liquid, FillsBordersAndEdgeLight) {
    using Liquid::Style;
    EXPECT_EQ(Liquid::fill(Style{12, false, true, false}, true).alpha(), 0);
    EXPECT_NEAR(Liquid::fill(Style{12, false, true, true}, true).alphaF(), 0.06, 0.005);
    EXPECT_NEAR(Liquid::fill(Style{12, false, false, false}, true).alphaF(), 0.035, 0.005);
    EXPECT_NEAR(Liquid::fill(Style{12, false, false, true}, false).alphaF(), 0.07, 0.005);
    EXPECT_EQ(Liquid::fill(Style{12, false, false, true}, false).rgb(), QColor(0x111111).rgb());
    EXPECT_EQ(Liquid::border(Style{12, false, true, true}, true).alpha(), 0);
    EXPECT_FALSE(Liquid::hasEdgeLight(Style{12, false, false, false}, false));
    EXPECT_TRUE(Liquid::hasEdgeLight(Style{12, false, false, false}, true));
    EXPECT_EQ(Liquid::cornerRadius(Style{12, true, false, false}), 999);

    // A quiet backing that is not hovered draws nothing at all.
    QImage img(120, 60, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    Liquid::paint(p, QRectF(20, 15, 80, 30), Style{12, false, true, false}, true);
    p.end();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x) ASSERT_EQ(img.pixel(x, y), 0u);
}

TEST(Liquid, SheetInBothThemes) {
    using Liquid::Style;
    for (bool dark : {true, false}) {
        QImage img(560, 200, QImage::Format_ARGB32_Premultiplied);
        img.fill(T::bg.resolve(dark));
        QPainter p(&img);
        const Style styles[] = {{12, false, false, false},
                                {12, false, false, true},
                                {12, true, false, false},
                                {12, false, true, true},
                                {12, false, true, false}};
        int i = 0;
        for (const Style& s : styles) {
            Liquid::paint(p, QRectF(20 + 108 * i, 30, 90, 36), s, dark);
            Liquid::paint(p, QRectF(20 + 108 * i, 100, 90, 80), s, dark);
            ++i;
        }
        p.end();
        // Pill ends on a tall capsule: the corner of its rect is clear.
        EXPECT_EQ(img.pixelColor(20 + 216 + 2, 102).rgb(), T::bg.resolve(dark).rgb());
        saveShot(img, dark ? "effect_liquid_dark.png" : "effect_liquid_light.png");
    }
}

TEST(Shimmer, BandSweepsAcrossTheText) {
    EXPECT_NEAR(Shimmer::bandLeft(100, 0.5), 20, 1e-9);   // centred: 0.2 W
    EXPECT_NEAR(Shimmer::bandLeft(100, 0.375), 0, 1e-9);  // touches the left edge
    EXPECT_NEAR(Shimmer::bandLeft(100, 0), -60, 1e-9);    // fully outside on the left
    EXPECT_NEAR(Shimmer::bandLeft(100, 1), 100, 1e-9);    // fully outside on the right
    EXPECT_NEAR(Shimmer::phase(1.1), 0.5, 1e-12);
    EXPECT_NEAR(Shimmer::phase(2.2 * 7 + 0.55), 0.25, 1e-9);

    Shimmer s("Thinking", 14);
    EXPECT_FALSE(s.isAnimating());
    s.show();
    EXPECT_TRUE(s.isAnimating());
    s.hide();
    EXPECT_FALSE(s.isAnimating());

    for (bool dark : {true, false}) {
        ThemeScope theme(dark);
        QImage img(240, 4 * 30, QImage::Format_ARGB32_Premultiplied);
        img.fill(T::bg.resolve(dark));
        QPainter p(&img);
        int i = 0;
        for (double ph : {0.2, 0.375, 0.5, 0.7})
            Shimmer::paint(p, QPointF(10, 6 + 30 * i++), "Думаю над ответом", 14, ph);
        p.end();
        saveShot(img, dark ? "effect_shimmer_dark.png" : "effect_shimmer_light.png");
    }
}

// A frame of the sweep lays its band over a kept picture of the letters:
// it draws what the band clipped to the letters' outline drew, at a whole
// pixel and between pixels, at one and two device pixels a point, and in
// a painter that is moved (a row of the transcript) or scaled (a row
// rising into view).
TEST(Shimmer, TheKeptLettersDrawWhatTheOutlineClipDrew) {
    const QString text = QStringLiteral("Пишет…");
    const qreal size = 13;
    // The band as it was drawn: the letters' outline made the clip.
    auto clipped = [&](QPainter& p, const QPointF& at, double phase) {
        const QFont font = Font::inter(size);
        const QFontMetricsF fm(font);
        const qreal w = fm.horizontalAdvance(text), h = fm.height();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font);
        p.setPen(T::muted());
        DrawnText::line(p, QRectF(at, QSizeF(w, h)), Qt::AlignLeft | Qt::AlignTop, text);
        QPainterPath glyphs;
        glyphs.addText(at + QPointF(0, fm.ascent()), font, text);
        const QRectF band(at.x() + Shimmer::bandLeft(w, phase), at.y(), 0.6 * w, h);
        QLinearGradient g(band.topLeft(), band.topRight());
        const QColor fg = T::fg();
        g.setColorAt(0, QColor(fg.red(), fg.green(), fg.blue(), 0));
        g.setColorAt(0.5, fg);
        g.setColorAt(1, QColor(fg.red(), fg.green(), fg.blue(), 0));
        p.setClipPath(glyphs);
        p.fillRect(band, g);
        p.restore();
    };
    const struct {
        const char* name;
        qreal dpr;
        QPointF at;
        qreal scale;
    } cases[] = {
        {"a whole pixel", 1, {10, 6}, 1},
        {"between pixels", 1, {10.4, 6.7}, 1},
        {"two pixels a point", 2, {10.25, 6.5}, 1},
        {"scaled", 1, {10, 6}, 0.95},
    };
    for (const bool dark : {true, false}) {
        ThemeScope theme(dark);
        for (const auto& c : cases) {
            for (const double phase : {0.2, 0.45, 0.7}) {
                SCOPED_TRACE(testing::Message() << c.name << (dark ? " dark" : " light") << " phase " << phase);
                QImage kept(int(120 * c.dpr), int(30 * c.dpr), QImage::Format_ARGB32_Premultiplied);
                kept.setDevicePixelRatio(c.dpr);
                kept.fill(T::bg.resolve(dark));
                QImage outline = kept.copy();
                {
                    QPainter p(&kept);
                    p.translate(3, 1);
                    p.scale(c.scale, c.scale);
                    Shimmer::paint(p, c.at, text, size, phase);
                }
                {
                    QPainter p(&outline);
                    p.translate(3, 1);
                    p.scale(c.scale, c.scale);
                    clipped(p, c.at, phase);
                }
                int worst = 0;
                for (int y = 0; y < kept.height(); ++y)
                    for (int x = 0; x < kept.width(); ++x) {
                        const QRgb a = kept.pixel(x, y), b = outline.pixel(x, y);
                        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b))});
                    }
                // A sixteenth of a pixel's place and the rounding of two
                // blends apart: no eye tells them.
                EXPECT_LE(worst, 12);
            }
        }
    }
}
