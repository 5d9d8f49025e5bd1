/*
 * Checks the icon tables first and then what is painted from them. The table tests compare layers
 * by their path text, by counts over the whole set and by the address of the data, which shows
 * when one weight falls back to another. The drawing tests paint into a clear image, mostly
 * through render, and read single pixels back or compare whole images. The grid test writes
 * contact sheets for viewing and asserts only that they were saved.
 */
#include "design/icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "design/svg_path.h"
#include "design/theme.h"
#include "svg_shots.h"

using namespace tavlen;

namespace {

struct Row {
    const char* d;
    double opacity;
};

// The ASSERT on the size leaves only this helper, before got is indexed past its end; the calling
// test goes on with its next weight.
void expectRows(std::span<const PhLayer> got, std::initializer_list<Row> want, const char* weight) {
    ASSERT_EQ(got.size(), want.size()) << weight;
    size_t i = 0;
    for (const Row& r : want) {
        EXPECT_STREQ(got[i].d, r.d) << weight << " layer " << i;
        EXPECT_EQ(got[i].opacity, r.opacity) << weight << " layer " << i;
        ++i;
    }
}

// The image starts clear, so a pixel's alpha is the coverage the icon put there. At side 256 a
// path coordinate and a pixel coordinate are the same number, which lets tests sample points read
// off the path data.
QImage render(Ph name, PhWeight weight, QColor color, int side = 64) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    Icon::paint(p, QRectF(0, 0, side, side), name, weight, color);
    return img;
}

}  // namespace

TEST(IconSet, CheckRowsAreThePublishedPathData) {
    expectRows(PhIcons::regular(Ph::check),
               {{"M229.66,77.66l-128,128a8,8,0,0,1-11.32,0l-56-56a8,8,0,0,1,11.32-11.32L96,188.69,218.34,66.34a8,8,0,0,"
                 "1,11.32,11.32Z",
                 1}},
               "regular");
    expectRows(
        PhIcons::duotone(Ph::check),
        {{"M232,56V200a16,16,0,0,1-16,16H40a16,16,0,0,1-16-16V56A16,16,0,0,1,40,40H216A16,16,0,0,1,232,56Z", 0.2},
         {"M205.66,85.66l-96,96a8,8,0,0,1-11.32,0l-40-40a8,8,0,0,1,11.32-11.32L104,164.69l90.34-90.35a8,8,0,0,1,11.32,"
          "11.32Z",
          1}},
        "duotone");
    expectRows(
        PhIcons::fill(Ph::check),
        {{"M216,40H40A16,16,0,0,0,24,56V200a16,16,0,0,0,16,16H216a16,16,0,0,0,16-16V56A16,16,0,0,0,216,40ZM205.66,85."
          "66l-96,96a8,8,0,0,1-11.32,0l-40-40a8,8,0,0,1,11.32-11.32L104,164.69l90.34-90.35a8,8,0,0,1,11.32,11.32Z",
          1}},
        "fill");
    expectRows(
        PhIcons::bold(Ph::check),
        {{"M232.49,80.49l-128,128a12,12,0,0,1-17,0l-56-56a12,12,0,1,1,17-17L96,183,215.51,63.51a12,12,0,0,1,17,17Z",
          1}},
        "bold");
}

TEST(IconSet, CasesRawValuesAndTables) {
    const auto& all = PhIcons::allCases();
    ASSERT_EQ(all.size(), 143);
    EXPECT_EQ(PhIcons::rawValue(all.first()), "ArrowClockwise");
    EXPECT_EQ(PhIcons::rawValue(all.last()), "X");
    // The two places where the order is not alphabetical.
    EXPECT_EQ(all.indexOf(Ph::chatText) + 1, all.indexOf(Ph::chatCircleText));
    // By the alphabet List would come first, being the start of ListChecks.
    EXPECT_EQ(all.indexOf(Ph::listChecks) + 1, all.indexOf(Ph::list));
    // The enumerator has an underscore because export is a C++ keyword; the raw value does not
    // carry it.
    EXPECT_EQ(PhIcons::rawValue(Ph::export_), "Export");
    EXPECT_EQ(PhIcons::rawValue(Ph::githubLogo), "GithubLogo");

    int layers = 0, fills = 0, bolds = 0;
    size_t chars = 0;
    for (Ph p : all) {
        // every raw value turns back into its case
        EXPECT_EQ(PhIcons::fromRawValue(PhIcons::rawValue(p)), p);
        ASSERT_EQ(PhIcons::regular(p).size(), 1u);
        // Fatal, because the next two lines index both layers.
        ASSERT_EQ(PhIcons::duotone(p).size(), 2u);
        EXPECT_EQ(PhIcons::duotone(p)[0].opacity, 0.2);
        EXPECT_EQ(PhIcons::duotone(p)[1].opacity, 1.0);
        fills += !PhIcons::fill(p).empty();
        bolds += !PhIcons::bold(p).empty();
        // Goes through layers, so an icon without a fill or bold table is checked with what it
        // falls back to. The path has to open with an absolute move.
        for (PhWeight w : {PhWeight::regular, PhWeight::duotone, PhWeight::fill, PhWeight::bold})
            for (const PhLayer& l : PhIcons::layers(p, w)) EXPECT_EQ(l.d[0], 'M') << PhIcons::rawName(p);
        // Reads the four tables directly, without the fallback, so no regular outline is counted
        // twice.
        for (auto t : {PhIcons::regular(p), PhIcons::duotone(p), PhIcons::fill(p), PhIcons::bold(p)})
            for (const PhLayer& l : t) {
                ++layers;
                chars += strlen(l.d);
            }
    }
    EXPECT_EQ(fills, 10);
    EXPECT_EQ(bolds, 6);
    // 143 regular layers and 2 * 143 duotone ones make 429; the other 16 are the 10 fills and 6
    // bolds, one layer each.
    EXPECT_EQ(layers, 445);
    EXPECT_NEAR(double(chars), 118000, 6000);

    struct Raw {
        QString text;
        std::optional<Ph> expected;
    };
    // The lookup is exact: a different case, inner spaces, a leading space and the empty string
    // all find nothing.
    const Raw raws[] = {
        {"ChatCircleText", Ph::chatCircleText},
        {"chatCircleText", std::nullopt},
        {"Chat Circle Text", std::nullopt},
        {"", std::nullopt},
        {" X", std::nullopt},
        {"X", Ph::x},
    };
    for (const Raw& r : raws) EXPECT_EQ(PhIcons::fromRawValue(r.text), r.expected) << r.text.toStdString();
}

// Compares the address of the data, not its text, so a fallback has to hand out the regular table
// itself. Gear has no fill and copy has no bold, while check and x have their own.
TEST(IconSet, FillAndBoldFallBackToRegular) {
    struct Case {
        Ph name;
        PhWeight weight;
        std::span<const PhLayer> expected;
    };
    const Case cases[] = {
        {Ph::gear, PhWeight::fill, PhIcons::regular(Ph::gear)},
        {Ph::check, PhWeight::fill, PhIcons::fill(Ph::check)},
        {Ph::x, PhWeight::bold, PhIcons::bold(Ph::x)},
        {Ph::copy, PhWeight::bold, PhIcons::regular(Ph::copy)},
        {Ph::copy, PhWeight::duotone, PhIcons::duotone(Ph::copy)},
    };
    for (const Case& c : cases) {
        const auto got = PhIcons::layers(c.name, c.weight);
        EXPECT_EQ(got.data(), c.expected.data()) << PhIcons::rawName(c.name);
        EXPECT_EQ(got.size(), c.expected.size());
    }
    // If these two shared an address, the check case above could not tell its own fill from the
    // fallback.
    EXPECT_NE(PhIcons::fill(Ph::check).data(), PhIcons::regular(Ph::check).data());
}

TEST(IconDraw, DuotoneBackgroundAtTwentyPercentUnderTheOutline) {
    const QColor red(0xFF, 0, 0);
    const QImage img = render(Ph::check, PhWeight::duotone, red, 256);
    // Inside the square but off the check mark: the background layer only.
    const QColor bg = img.pixelColor(60, 60);
    // pixelColor undoes the premultiplying, so red reads 255 even at low alpha.
    EXPECT_EQ(bg.red(), 255);
    // 0.2 of 255 is 51; the tolerance lets 49 to 53 through.
    EXPECT_NEAR(bg.alphaF(), 0.2, 0.01);
    // On the check stroke (its corner at 104,164.69 in the box).
    const QColor stroke = img.pixelColor(104, 170);
    EXPECT_EQ(stroke.alpha(), 255);
    EXPECT_EQ(stroke.red(), 255);
    // Outside the square.
    EXPECT_EQ(img.pixelColor(5, 5).alpha(), 0);
}

TEST(IconDraw, FilledCheckCutsTheMarkOutOfTheSquare) {
    const QImage fill = render(Ph::check, PhWeight::fill, Qt::black, 256);
    EXPECT_EQ(fill.pixelColor(60, 60).alpha(), 255);  // the square
    EXPECT_EQ(fill.pixelColor(104, 170).alpha(), 0);  // the cut-out check
    // The fallback seen in pixels: without a fill of its own, gear has to come out identical to
    // its regular weight.
    const QImage gear = render(Ph::gear, PhWeight::fill, Qt::black, 128);
    EXPECT_EQ(gear, render(Ph::gear, PhWeight::regular, Qt::black, 128));
}

TEST(IconDraw, CachedGlyphMatchesTheDirectFillAndParsesOnce) {
    QImage direct(40, 40, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::transparent);
    {
        QPainter p(&direct);
        // The 20-pixel glyph has a 10-pixel margin on every side, so paint that strays outside its
        // rectangle shows up in the comparison too.
        Icon::paintUncached(p, QRectF(10, 10, 20, 20), Ph::gear, PhWeight::regular, Qt::blue);
    }
    // Read after the direct fill, which has already parsed the outline; taken earlier, the count
    // would include that parse and the last check would fail.
    const qsizetype parses = SVGPath::parseCount();
    for (int i = 0; i < 3; ++i) {
        QImage cached(40, 40, QImage::Format_ARGB32_Premultiplied);
        cached.fill(Qt::transparent);
        QPainter p(&cached);
        Icon::paint(p, QRectF(10, 10, 20, 20), Ph::gear, PhWeight::regular, Qt::blue);
        p.end();
        int worst = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const QRgb a = cached.pixel(x, y), b = direct.pixel(x, y);
                // The glyph is pure blue, so alpha and blue carry all there is to compare. One
                // step of 255 is allowed for rounding.
                worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, 1);
    }
    EXPECT_EQ(SVGPath::parseCount(), parses);  // the gear outline was parsed by the direct fill
}

TEST(IconDraw, GridOfEveryIconInEveryWeightAndBothThemes) {
    const int cell = 28, side = 20, cols = 24;
    // Rounds up so that a part-filled last row gets its space: 143 icons in 24 columns give (143 +
    // 23) / 24 = 6 rows.
    const int rows = (kPhCount + cols - 1) / cols;
    for (bool dark : {true, false}) {
        const QColor bg = T::bg.resolve(dark), fg = T::fg.resolve(dark);
        // Four blocks, one for each weight, of 6 * 28 + 12 = 180 pixels make the sheet 688 by 728.
        QImage img(cols * cell + 16, 4 * (rows * cell + 12) + 8, QImage::Format_ARGB32_Premultiplied);
        img.fill(bg);
        QPainter p(&img);
        int w = 0;
        for (PhWeight weight : {PhWeight::regular, PhWeight::duotone, PhWeight::fill, PhWeight::bold}) {
            const int top = 8 + w * (rows * cell + 12);
            for (int i = 0; i < kPhCount; ++i) {
                // Centres the 20-pixel icon in its 28-pixel cell, 4 pixels from each side. Ph(i)
                // relies on the enumerators running from 0 without gaps.
                const QRectF r(8 + (i % cols) * cell + (cell - side) / 2.0,
                               top + (i / cols) * cell + (cell - side) / 2.0, side, side);
                Icon::paint(p, r, Ph(i), weight, fg);
            }
            ++w;
        }
        p.end();
        EXPECT_TRUE(saveShot(img, dark ? "icon_grid_dark.png" : "icon_grid_light.png"));
    }
}

TEST(IconDraw, WidgetTakesTheThemeForeground) {
    Icon icon(Ph::square, 24, PhWeight::fill);
    for (bool dark : {true, false}) {
        ThemeScope theme(dark);
        if (Theme::dark() != dark) GTEST_SKIP() << "TAVLEN_THEME forces the theme";
        QImage img(icon.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        icon.render(&img);
        EXPECT_EQ(img.pixelColor(12, 12).rgb(), T::fg.resolve(dark).rgb());
    }
}
