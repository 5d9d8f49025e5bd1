/*
 * Checks the tables of provider and tool marks, then the pixels painted from them, and last the
 * outline button that carries such a mark. The table tests pin layer counts, fills, boxes and
 * exact ids. The drawing tests paint on a canvas, end the painter and sample points or count
 * pixels of one colour, often in both themes. The button test renders the widget at rest and while
 * held, with animation made instant so that the two pictures can be compared.
 */
#include "design/logos.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "design/icon.h"
#include "svg_shots.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

// Clear by default, so that alpha shows what a mark covers; tests about contrast pass the theme's
// background instead.
QImage canvas(int w, int h, QColor bg = Qt::transparent) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(bg);
    return img;
}

}  // namespace

TEST(LogoTables, ProvidersHaveTheirLayersFillsAndRules) {
    struct Case {
        const char* id;
        int layers;
        LogoFill::Kind firstKind;
        std::uint32_t firstColour;
        bool evenOdd;
        int length;  // of the first layer's path data, 0 when not checked
    };
    // A current fill takes the foreground given at painting, so its table colour is 0 here.
    // Moonshot, mistral and gemini have several layers, and only the first is described by a row.
    const Case cases[] = {
        {"anthropic", 1, LogoFill::Kind::color, 0xD97757, false, 1499},
        {"openai", 1, LogoFill::Kind::current, 0, true, 1485},
        {"xai", 1, LogoFill::Kind::current, 0, true, 556},
        {"deepseek", 1, LogoFill::Kind::color, 0x4D6BFE, false, 1985},
        {"zai", 1, LogoFill::Kind::color, 0x3859FF, false, 3401},
        {"moonshot", 2, LogoFill::Kind::color, 0x1783FF, false, 0},
        {"mistral", 5, LogoFill::Kind::color, 0xFFD700, false, 0},
        {"qwen", 1, LogoFill::Kind::color, 0x082DFF, false, 841},
        {"gemini", 4, LogoFill::Kind::color, 0x3186FF, false, 0},
    };
    for (const Case& c : cases) {
        const auto layers = ProviderLogos::layers(c.id);
        // Fatal, as are the count checks after it, because the lines below dereference the result
        // and take its first layer.
        ASSERT_TRUE(layers) << c.id;
        ASSERT_EQ(layers->size(), c.layers) << c.id;
        const LogoLayer& first = layers->first();
        EXPECT_EQ(first.fill.kind, c.firstKind) << c.id;
        EXPECT_EQ(first.fill.rgb, c.firstColour) << c.id;
        EXPECT_EQ(first.evenOdd, c.evenOdd) << c.id;
        if (c.length) EXPECT_EQ(first.d.size(), c.length) << c.id;
    }
    EXPECT_EQ(ProviderLogos::layers("moonshot")->at(1).d.size(), 469);
    EXPECT_EQ(ProviderLogos::layers("moonshot")->at(1).fill.kind, LogoFill::Kind::current);
    // An unknown vendor has no layers, and ids are matched with their case: "openai" is found,
    // "OpenAI" is not.
    EXPECT_FALSE(ProviderLogos::layers("meta"));
    EXPECT_FALSE(ProviderLogos::layers("OpenAI"));

    // A copy, since the optional it comes from is gone at the end of the statement. Gemini paints
    // one path four times: a solid blue, then three gradients that run from opaque to clear and
    // let the layers below show through.
    const auto gemini = *ProviderLogos::layers("gemini");
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(gemini[i].d, gemini[0].d);
        ASSERT_EQ(gemini[i].fill.kind, LogoFill::Kind::gradient);
        ASSERT_EQ(gemini[i].fill.stops.size(), 2);
        EXPECT_EQ(gemini[i].fill.stops[0].opacity, 1);
        EXPECT_EQ(gemini[i].fill.stops[1].opacity, 0);
    }
    EXPECT_EQ(gemini[3].fill.stops[1].location, 0.46);
    EXPECT_EQ(gemini[1].fill.start, QPointF(7, 15.5));
}

TEST(LogoTables, ToolsKeepTheirBoxesAndExactIds) {
    struct Case {
        const char* id;
        double box;
        int layers;
    };
    // The box is the side of the square the path coordinates are written in. Aider's 8 and
    // continue's 26 differ from the usual 24, and a wrong box would draw the mark at the wrong
    // scale.
    const Case cases[] = {
        {"claudecode", 24, 1}, {"claude", 24, 1},   {"codex", 24, 2},   {"opencode", 24, 1}, {"aider", 8, 6},
        {"cursor", 24, 1},     {"cline", 24, 2},    {"roocode", 24, 1}, {"zed", 24, 1},      {"deepseek", 24, 1},
        {"openwebui", 24, 2},  {"lobehub", 24, 15}, {"python", 24, 1},  {"curl", 24, 1},      {"continue", 26, 1},
    };
    for (const Case& c : cases) {
        const auto logo = ToolLogos::logo(c.id);
        ASSERT_TRUE(logo) << c.id;
        EXPECT_EQ(logo->box, c.box) << c.id;
        EXPECT_EQ(logo->layers.size(), c.layers) << c.id;
    }
    EXPECT_FALSE(ToolLogos::logo("Codex"));
    // The claude tool and the anthropic provider share one outline.
    EXPECT_EQ(ToolLogos::logo("claude")->layers[0].d, ProviderLogos::layers("anthropic")->at(0).d);
    // Picks out single layers of the 15, so a layer dropped or moved in the table shows up here.
    const auto lobehub = ToolLogos::logo("lobehub")->layers;
    EXPECT_EQ(lobehub[1].fill.rgb, 0x972021u);
    EXPECT_EQ(lobehub[4].fill.rgb, 0xFFFFFFu);
    EXPECT_EQ(lobehub[11].fill.rgb, 0xFFFFFFu);
    EXPECT_EQ(lobehub[0].fill.kind, LogoFill::Kind::current);
}

TEST(LogoDraw, AiderRectanglesLieOnTheEightUnitGrid) {
    // In a 16-point square every unit is 2 points: "M2 1h3v1h-3z" covers x 4..10, y 2..4.
    const auto aider = *ToolLogos::logo("aider");
    QImage img = canvas(16, 16);
    QPainter p(&img);
    Logos::paint(p, QRectF(0, 0, 16, 16), aider.box, aider.layers, Qt::black);
    p.end();
    // The middle of pixel (5, 3) is unit (2.75, 1.75), inside the rectangle that spans units 2..5
    // by 1..2.
    EXPECT_EQ(img.pixelColor(5, 3).rgb(), QColor(0x14E87A).rgb());
    // rgb() leaves alpha out, so full coverage needs a check of its own.
    EXPECT_EQ(img.pixelColor(5, 3).alpha(), 255);
    EXPECT_EQ(img.pixelColor(1, 1).alpha(), 0);
    // Pixel 11 is unit 5.75, just past the rectangle's right edge at unit 5.
    EXPECT_EQ(img.pixelColor(11, 3).alpha(), 0);
}

TEST(LogoDraw, ProviderFallbacksAndForegroundMarks) {
    // Without a provider: the anthropic mark in its own colour.
    QImage a = canvas(48, 48), b = canvas(48, 48);
    {
        // Two painters are open at once, each on its own image; the block ends both before the
        // images are compared.
        QPainter p(&a);
        // White is passed as the foreground but must not show, since the mark has a colour of its
        // own.
        Logos::paintProvider(p, QRectF(0, 0, 48, 48), std::nullopt, Qt::white);
        QPainter q(&b);
        Logos::paint(q, QRectF(0, 0, 48, 48), 24, *ProviderLogos::layers("anthropic"), Qt::white);
    }
    EXPECT_EQ(a, b);
    // An unknown vendor: the regular sparkle at the same size, in the foreground colour.
    QImage meta = canvas(48, 48), sparkle = canvas(48, 48);
    {
        QPainter p(&meta);
        Logos::paintProvider(p, QRectF(0, 0, 48, 48), QString("meta"), Qt::red);
        QPainter q(&sparkle);
        Icon::paint(q, QRectF(0, 0, 48, 48), Ph::sparkle, PhWeight::regular, Qt::red);
    }
    EXPECT_EQ(meta, sparkle);
    // The openai mark is drawn in whatever foreground it is given.
    for (bool dark : {true, false}) {
        const QColor fg = T::fg.resolve(dark);
        QImage img = canvas(96, 96);
        QPainter p(&img);
        Logos::paintProvider(p, QRectF(0, 0, 96, 96), QString("openai"), fg);
        p.end();
        int exact = 0;
        // Counts only fully covered pixels in exactly the foreground colour, so the blended edges
        // do not matter. The 300 asked for is about 3 % of the 9216 pixels.
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x)
                exact += img.pixelColor(x, y).alpha() == 255 && img.pixelColor(x, y).rgb() == fg.rgb();
        EXPECT_GT(exact, 300) << dark;
    }
}

TEST(LogoDraw, AGlyphOnItsOwnPlateStandsOutInBothThemes) {
    // Codex is a white plate under a glyph in the foreground colour: in a
    // dark window the glyph takes the dark ink rather than vanishing.
    const auto codex = *ToolLogos::logo("codex");
    for (bool dark : {true, false}) {
        QImage img = canvas(96, 96, T::bg.resolve(dark));
        QPainter p(&img);
        Logos::paint(p, QRectF(0, 0, 96, 96), codex.box, codex.layers, T::fg.resolve(dark));
        p.end();
        int ink = 0;
        // Looks for the light theme's foreground in both rounds. In the dark round the painter was
        // given the other foreground, so these pixels are there only if the glyph on the plate
        // switched to the dark ink.
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 96; ++x) ink += img.pixelColor(x, y).rgb() == T::fg.resolve(false).rgb();
        EXPECT_GT(ink, 300) << dark;
    }
}

TEST(LogoDraw, SheetOfEveryMarkInBothThemes) {
    QStringList providers = {"anthropic", "openai",  "xai",  "deepseek", "zai",
                             "moonshot",  "mistral", "qwen", "gemini",   "meta"};
    // Both lists run along columns 56 pixels apart: a 40-pixel mark and a gap of 16.
    QStringList tools = {"claudecode", "claude",   "codex",     "opencode", "aider",  "cursor", "cline",   "roocode",
                         "kilocode",   "continue", "zed",       "deepseek", "openwebui", "lobehub", "python", "curl"};
    for (bool dark : {true, false}) {
        const QColor fg = T::fg.resolve(dark);
        // 16 columns make it 912 wide, and three rows 64 apart, at 16, 80 and 144, make it 208
        // high.
        QImage img = canvas(16 * 56 + 16, 3 * 64 + 16, T::bg.resolve(dark));
        QPainter p(&img);
        int i = 0;
        for (const QString& id : providers) Logos::paintProvider(p, QRectF(16 + 56 * i++, 16, 40, 40), id, fg);
        i = 0;
        for (const QString& id : tools) {
            const auto logo = ToolLogos::logo(id);
            if (logo) Logos::paint(p, QRectF(16 + 56 * i, 80, 40, 40), logo->box, logo->layers, fg);
            // Advances even when an id has no logo, so its cell stays empty and the later marks
            // keep their columns.
            ++i;
        }
        Logos::paintGoogle(p, QRectF(16, 144, 40, 40));
        Logos::paintGitHub(p, QRectF(72, 144, 40, 40), fg);
        p.end();
        EXPECT_TRUE(saveShot(img, dark ? "logo_sheet_dark.png" : "logo_sheet_light.png"));
    }
    // The Gemini star: blue at its centre, tinted green at the lower left.
    QImage star = canvas(240, 240);
    QPainter p(&star);
    Logos::paintProvider(p, QRectF(0, 0, 240, 240), QString("gemini"), Qt::white);
    p.end();
    // The gradients blend over the blue, so the channels are compared with each other instead of
    // with exact colours.
    const QColor centre = star.pixelColor(120, 120);
    EXPECT_GT(centre.blue(), centre.green());
    // In a 24-unit box this pixel is unit (8, 15), close to (7, 15.5), where the first gradient
    // starts at full opacity.
    const QColor lowerLeft = star.pixelColor(80, 150);
    EXPECT_GT(lowerLeft.green(), lowerLeft.red());
}

TEST(LogoDraw, GoogleMarkFourColours) {
    QImage img = canvas(48, 48);
    QPainter p(&img);
    Logos::paintGoogle(p, QRectF(0, 0, 48, 48));
    p.end();
    // The four samples lie near the four edges of the square, away from where two colours meet; a
    // blended pixel would fail the exact comparison.
    EXPECT_EQ(img.pixelColor(24, 4).rgb(), QColor(0xEA4335).rgb());   // top: red
    EXPECT_EQ(img.pixelColor(44, 26).rgb(), QColor(0x4285F4).rgb());  // right: blue
    EXPECT_EQ(img.pixelColor(3, 24).rgb(), QColor(0xFBBC05).rgb());   // left: yellow
    EXPECT_EQ(img.pixelColor(24, 45).rgb(), QColor(0x34A853).rgb());  // bottom: green
}

TEST(OutlineButton, StretchesStaysFortySixHighAndTintsWhilePressed) {
    // Declared first, so it is destroyed last, after the column and its button, even when the test
    // ends early.
    const AnimClockGuard animRestored;
    QWidget column;
    column.setFixedWidth(220);
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new OutlineButton("Google");
    button->setMark([](QPainter& p, const QRectF& r) { Logos::paintGoogle(p, r); });
    // The column's layout makes the button its child, so the button is deleted with the column.
    layout->addWidget(button);
    column.show();
    column.adjustSize();
    EXPECT_EQ(button->width(), 220);
    EXPECT_EQ(button->height(), 46);

    // The picture is taken straight after the press, with no time for an animation to run, so the
    // tint and the shrinking have to be complete at once.
    AnimClock::setInstant(true);
    QImage idle(button->size(), QImage::Format_ARGB32_Premultiplied);
    idle.fill(T::bg());
    // Leaves out the window background, so wherever the button paints nothing the T::bg filled in
    // above stays readable.
    button->render(&idle, QPoint(), QRegion(), QWidget::DrawChildren);
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    // The buttons argument is the state after the event: left held for the press, none for the
    // release further down.
    QMouseEvent press(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    EXPECT_TRUE(button->isDown());
    QImage pressed(button->size(), QImage::Format_ARGB32_Premultiplied);
    pressed.fill(T::bg());
    button->render(&pressed, QPoint(), QRegion(), QWidget::DrawChildren);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, button->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    EXPECT_FALSE(button->isDown());
    AnimClock::setInstant(false);
    // Inside the capsule, left of the mark: clear at rest, T.accent while held.
    EXPECT_EQ(idle.pixelColor(30, 23).rgb(), T::bg().rgb());
    // The button is 46 high, so its rounded end reaches 23 pixels in; x 30 is past it, at
    // mid-height.
    EXPECT_EQ(pressed.pixelColor(30, 23).rgb(), T::accent().rgb());
    // Shrunk by 3 %: the border has moved in from the left edge.
    EXPECT_NE(idle.pixelColor(0, 23), pressed.pixelColor(0, 23));
    // These two pictures are only for viewing; whether they were saved is not asserted.
    saveShot(idle, "logo_outline_button.png");
    saveShot(pressed, "logo_outline_button_pressed.png");
}
