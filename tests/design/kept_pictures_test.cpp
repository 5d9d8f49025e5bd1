// What the design layer keeps of its drawings stays within its bound over a
// long session: the frames of a motion pass through and what rests stays.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <cmath>

#include "design/card_shadow.h"
#include "design/face.h"
#include "design/kept_images.h"

using namespace tavlen;

namespace {

QImage clearImage(QSize size = QSize(400, 300)) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

}  // namespace

TEST(KeptImages, HoldsNoMoreThanItsBoundAndKeepsWhatIsUsed) {
    KeptImages<int> kept(64 * 1024);
    auto picture = [](int side) {
        QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::red);
        return img;
    };
    // A picture in steady use among thousands that pass through.
    kept.keep(-1, picture(16));
    for (int i = 0; i < 5000; ++i) {
        kept.keep(i, picture(32));
        ASSERT_TRUE(kept.find(-1)) << i;
        ASSERT_LE(kept.bytes(), kept.maxBytes()) << i;
    }
    // One larger than the whole bound is handed back, not kept.
    const QImage& big = kept.keep(9999, picture(200));
    EXPECT_EQ(big.width(), 200);
    EXPECT_FALSE(kept.find(9999));
    EXPECT_LE(kept.bytes(), kept.maxBytes());
}

TEST(CardShadow, AGlowFadingInIsOnePictureAndItsPixelsFollowItsStrength) {
    const QRectF card(60, 60, 280, 140);
    QImage whole = clearImage();
    {
        QPainter p(&whole);
        CardShadow::paint(p, card, 12, QColor(200, 30, 40), 20, {});
    }
    const qsizetype one = CardShadow::keptBytes();
    // Every strength of a glow's fade: the kept pictures do not grow.
    QImage half;
    for (int alpha = 1; alpha < 256; ++alpha) {
        QImage img = clearImage();
        QPainter p(&img);
        CardShadow::paint(p, card, 12, QColor(200, 30, 40, alpha), 20, {});
        p.end();
        if (alpha == 128) half = img;
    }
    EXPECT_EQ(CardShadow::keptBytes(), one);
    // At half strength each pixel is half of the whole one's, colour and
    // coverage alike, to the rounding of a byte.
    int compared = 0;
    for (int y = 0; y < whole.height(); y += 7)
        for (int x = 0; x < whole.width(); x += 7) {
            const QRgb w = qUnpremultiply(whole.pixel(x, y)), h = qUnpremultiply(half.pixel(x, y));
            if (qAlpha(w) < 100) continue;
            ++compared;
            ASSERT_NEAR(qAlpha(h), qAlpha(w) * 128 / 255.0, 2) << x << "," << y;
            ASSERT_NEAR(qRed(h), qRed(w), 6) << x << "," << y;
            ASSERT_NEAR(qGreen(h), qGreen(w), 6) << x << "," << y;
        }
    EXPECT_GT(compared, 100);
    // A painter's own opacity still applies on top.
    QImage faded = clearImage();
    {
        QPainter p(&faded);
        p.setOpacity(0.5);
        CardShadow::paint(p, card, 12, QColor(200, 30, 40), 20, {});
        EXPECT_DOUBLE_EQ(p.opacity(), 0.5);
    }
    const QPoint edge(int(card.center().x()), int(card.bottom()) + 4);
    EXPECT_NEAR(qAlpha(faded.pixel(edge)), qAlpha(whole.pixel(edge)) / 2.0, 2);
}

TEST(CardShadow, CardsOfManySizesStayWithinTheBound) {
    // A card that grows frame by frame, and one larger than the bound.
    for (int h = 20; h < 600; h += 3) {
        QImage img = clearImage(QSize(500, 700));
        QPainter p(&img);
        CardShadow::paint(p, QRectF(40, 40, 420, h), 16, QColor(0, 0, 0, 90), 24, {0, 12});
        ASSERT_LE(CardShadow::keptBytes(), CardShadow::kKeptBytes) << h;
    }
    QImage big = clearImage(QSize(2000, 1400));
    QPainter p(&big);
    CardShadow::paint(p, QRectF(20, 20, 1900, 1300), 16, QColor(0, 0, 0, 200), 40, {});
    p.end();
    EXPECT_LE(CardShadow::keptBytes(), CardShadow::kKeptBytes);
    EXPECT_GT(qAlpha(big.pixel(1000, 1340)), 0) << "the shadow larger than the bound is drawn all the same";
}

TEST(FaceDraw, TheEyesOfManyFramesStayWithinTheBound) {
    // Minutes of thinking, speaking and idling faces of a few sizes: every
    // frame's eyes are new pictures.
    QImage img = clearImage(QSize(260, 260));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int frame = 0; frame < 3000; ++frame) {
        const double t = frame / 60.0;
        const FaceState state = frame % 3 == 0 ? FaceState::thinking
                                               : (frame % 3 == 1 ? FaceState::speaking : FaceState::idle);
        const double size = std::array{64.0, 120.0, 200.0}[frame % 3];
        TavlenFace::paint(p, QRectF(30, 30, size, size), t, state);
        ASSERT_LE(TavlenFace::keptEyesBytes(), TavlenFace::kKeptEyesBytes) << frame;
    }
    EXPECT_GT(TavlenFace::keptEyesBytes(), TavlenFace::kKeptEyesBytes / 2) << "the frames were kept up to the bound";
}
