/*
 * Checks the colour tokens, the choice between dark and light, and the bundled fonts against fixed
 * expected values. Colours are tested in two ways: by resolving a token for an explicit theme,
 * which needs no setup, and by converting it to QColor, which follows the theme currently applied.
 * Tests of the second kind change process-wide state (the environment variable, the stored choice,
 * the Theme singleton), so they run in a fixture that isolates and restores it. The font tests go
 * from weight-to-face mapping, through what Qt actually matches, to which files in a folder are
 * registered.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>

#include "service/paths.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/theme.h"
#include "design/units.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

// One token with its expected colour in each theme. Alpha has its own fields because
// QColor::name() gives #rrggbb and leaves alpha out.
struct TokenCase {
    const char* name;
    Color c;
    const char* dark;
    double darkAlpha;
    const char* light;
    double lightAlpha;
};

const TokenCase kTokens[] = {
    {"bg", T::bg, "#0d0d0f", 1, "#f7f7f6", 1},
    {"fg", T::fg, "#f2f2f3", 1, "#111111", 1},
    {"muted", T::muted, "#8e8e94", 1, "#525252", 1},
    {"faint", T::faint, "#8e8e94", 0.7, "#525252", 0.7},
    {"surface2", T::surface2, "#18181b", 1, "#eeeeed", 1},
    {"bubble", T::bubble, "#1c1c1f", 1, "#ececeb", 1},
    {"line", T::line, "#1c1c20", 1, "#e3e3e1", 1},
    {"line2", T::line2, "#2a2a2f", 1, "#cdcdcb", 1},
    {"accent", T::accent, "#1d1d21", 1, "#e9e9e8", 1},
    {"primary", T::primary, "#f2f2f3", 1, "#161616", 1},
    {"onPrimary", T::onPrimary, "#0b0b0d", 1, "#fafafa", 1},
    {"brand", T::brand, "#ff2d36", 1, "#d71921", 1},
    {"card", T::card, "#141416", 1, "#ffffff", 1},
    {"codeBg", T::codeBg, "#0f0f11", 1, "#f3f3f3", 1},
    {"success", T::success, "#3ccf7a", 1, "#1f9d55", 1},
    {"warning", T::warning, "#f0a92e", 1, "#c27c0e", 1},
    {"danger", T::danger, "#ff3b42", 1, "#d71921", 1},
    {"link", T::link, "#6ea2ff", 1, "#2f6fde", 1},
    {"dot", T::dot, "#ffffff", 0.07, "#161616", 0.13},
    {"red", T::red, "#ff2d36", 1, "#ff2d36", 1},
    {"prism", T::prism, "#18181b", 1, "#ffffff", 1},
    {"prismLine", T::prismLine, "#27272a", 1, "#000000", 0.08},
    {"prismFocus", T::prismFocus, "#56282d", 1, "#000000", 0.18},
    {"sidepanel", T::sidepanel, "#161618", 1, "#f0f0ef", 1},
    {"hlKeyword", T::hlKeyword, "#ff7fb0", 1, "#d63d7a", 1},
    {"hlString", T::hlString, "#bdbdbd", 1, "#4a4a4a", 1},
    {"hlComment", T::hlComment, "#6b6b6b", 1, "#8a8a8a", 1},
    {"hlStrong", T::hlStrong, "#ffffff", 1, "#0a0a0a", 1},
    {"hlBuiltin", T::hlBuiltin, "#9a9a9a", 1, "#6b6b6b", 1},
};

// Gives each theme test a fresh root folder and no forced theme. SetUp runs after the members are
// built, so the variable is cleared once the guards are already in place.
class ThemeFixture : public ::testing::Test {
protected:
    void SetUp() override { qunsetenv("TAVLEN_THEME"); }
    // Comes first because rootSet is initialised from its path. Members are destroyed in reverse
    // order, so the folder also outlives both guards.
    QTemporaryDir dir;
    // Declared before the folder's guard: the theme is applied again with
    // the test program's preferences.
    ThemeGuard themeBack;
    PathsRootGuard rootSet{dir.path()};
};

}  // namespace

TEST(DesignTokens, EveryTokenHasItsTwoValues) {
    // Adding or removing a row means changing this number too.
    EXPECT_EQ(std::size(kTokens), 29u);
    for (const auto& t : kTokens) {
        SCOPED_TRACE(t.name);
        const QColor d = t.c.resolve(true), l = t.c.resolve(false);
        EXPECT_EQ(d.name(), QString(t.dark));
        EXPECT_EQ(l.name(), QString(t.light));
        // The tolerance is just over one 8-bit step (1/255 ≈ 0.0039), so 0.07 stored as 18/255 ≈
        // 0.0706 would still pass.
        EXPECT_NEAR(d.alphaF(), t.darkAlpha, 0.004);
        EXPECT_NEAR(l.alphaF(), t.lightAlpha, 0.004);
    }
}

TEST(DesignTokens, OpacityMultipliesTheTokenAlphaAndMixFadesFromClear) {
    // The token's own dark alpha of 0.7 times the requested 0.5 gives 0.35.
    EXPECT_NEAR(T::faint.resolve(true, 0.5).alphaF(), 0.35, 0.004);
    EXPECT_NEAR(T::fg.resolve(false, 0.14).alphaF(), 0.14, 0.004);
    // Fading a clear colour in keeps the target's hue all the way.
    const QColor half = mix(QColor(0, 0, 0, 0), QColor(200, 100, 50), 0.5);
    // Blending each channel separately from clear black would give 100 here and darken the colour
    // halfway through the fade.
    EXPECT_EQ(half.red(), 200);
    EXPECT_EQ(half.green(), 100);
    EXPECT_NEAR(half.alphaF(), 0.5, 0.01);
    EXPECT_EQ(mix(Qt::red, Qt::blue, 0), QColor(Qt::red));
    EXPECT_EQ(mix(Qt::red, Qt::blue, 1), QColor(Qt::blue));
}

TEST_F(ThemeFixture, ModeRuleEnvironmentThenStoredThenDark) {
    struct Case {
        const char* env;
        const char* stored;
        ThemeMode want;
    } cases[] = {
        {"", "", ThemeMode::Dark},         {"light", "dark", ThemeMode::Light}, {"", "light", ThemeMode::Light},
        {"", "system", ThemeMode::System}, {"sepia", "light", ThemeMode::Dark}, {"system", "dark", ThemeMode::System},
        {"", "Light", ThemeMode::Dark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.env) + "/" + c.stored);
        // A non-empty environment value decides even when it is unknown: "sepia" over a stored
        // "light" gives Dark, not Light. Matching is case-sensitive, so a stored "Light" also
        // falls back to Dark.
        EXPECT_EQ(Theme::modeFor(c.env, c.stored), c.want);
    }
}

TEST_F(ThemeFixture, AppliesEnvironmentAndStoredValueAndRecolours) {
    Theme::instance().apply();
    EXPECT_TRUE(Theme::dark());  // nothing stored, nothing forced
    EXPECT_EQ(QColor(T::bg).name(), "#0d0d0f");

    int changes = 0;
    auto conn = QObject::connect(&Theme::instance(), &Theme::changed, [&] { ++changes; });
    // Takes effect without a call to apply(): the tokens, the application palette and one changed
    // signal all follow from this call.
    Theme::instance().setStored("light");
    EXPECT_FALSE(Theme::dark());
    EXPECT_EQ(QColor(T::bg).name(), "#f7f7f6");
    EXPECT_EQ(qApp->palette().color(QPalette::Window).name(), "#f7f7f6");
    EXPECT_EQ(changes, 1);

    qputenv("TAVLEN_THEME", "dark");  // the environment wins over "light"
    // Changing the variable does not notify Theme, so apply() has to be called to read it again.
    Theme::instance().apply();
    EXPECT_TRUE(Theme::dark());
    qputenv("TAVLEN_THEME", "");  // empty counts as unset
    Theme::instance().apply();
    EXPECT_FALSE(Theme::dark());
    // The lambda holds a reference to the local counter, while the Theme singleton outlives this
    // test. Left connected, a later change signal would write to a dead variable.
    QObject::disconnect(conn);
}

TEST_F(ThemeFixture, SystemFollowsTheDesktopAndFallsBackToDark) {
    // Clears any answer already held, so that the fallback is what gets tested.
    Theme::instance().setSystemDark(std::nullopt);
    Theme::instance().setStored("system");
    EXPECT_EQ(Theme::mode(), ThemeMode::System);
    EXPECT_TRUE(Theme::dark());  // no portal answer
    // The new answer recolours at once, again without apply().
    Theme::instance().setSystemDark(false);
    EXPECT_FALSE(Theme::dark());
    EXPECT_EQ(QColor(T::fg).name(), "#111111");
    Theme::instance().setSystemDark(true);
    EXPECT_TRUE(Theme::dark());
    // The desktop's answer matters only under "system".
    Theme::instance().setStored("light");
    Theme::instance().setSystemDark(true);
    EXPECT_FALSE(Theme::dark());
}

TEST(DesignFonts, WeightsMapToTheFourInterFaces) {
    struct Case {
        QFont::Weight w;
        const char* face;
    } cases[] = {
        {QFont::Thin, "Inter-Regular"},   {QFont::Light, "Inter-Regular"},     {QFont::Normal, "Inter-Regular"},
        {QFont::Medium, "Inter-Medium"},  {QFont::DemiBold, "Inter-SemiBold"}, {QFont::Bold, "Inter-Bold"},
        {QFont::ExtraBold, "Inter-Bold"}, {QFont::Black, "Inter-Bold"},
    };
    // Weights outside the four faces go to the nearest end: Thin and Light use Regular, ExtraBold
    // and Black use Bold.
    for (const auto& c : cases) EXPECT_EQ(Font::interFace(c.w), QString(c.face));
}

TEST(DesignFonts, BundledFacesResolveAtPixelSizes) {
    // Must come before the lookups below, which expect both families to be in the font database.
    Fonts::registerAll();
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains("Inter"));
    EXPECT_TRUE(families.contains("Geist Mono"));

    const QFont f = Font::inter(13.5, QFont::Black);
    // QFontInfo describes the font Qt matched rather than the one requested, so a silent fallback
    // to another family would show here. Black was requested, and Bold is the heaviest face
    // available.
    const QFontInfo info(f);
    EXPECT_EQ(info.family(), "Inter");
    EXPECT_EQ(info.weight(), int(QFont::Bold));
    // 13.5 means 13.5 device-independent pixels, not 13.5 points.
    EXPECT_NEAR(f.pointSizeF() / Units::pointsForPixels(1), 13.5, 1e-6);
    const QFont m = Font::mono(13, true);
    const QFontInfo mi(m);
    EXPECT_EQ(mi.family(), "Geist Mono");
    EXPECT_EQ(mi.weight(), int(QFont::Medium));
    EXPECT_TRUE(mi.fixedPitch());
}

// Two of the four copies count: One.OTF and Three.ttf. All four hold the same valid font data, so
// a file is left out for its extension or its place, not its contents.
TEST(DesignFonts, RegistersOtfAndTtfInAnyCaseAndNothingElse) {
    QTemporaryDir a, b;
    const QString src = QStringLiteral(":/resources/fonts/GeistMono-Regular.ttf");
    ASSERT_TRUE(QFile::exists(src));
    ASSERT_TRUE(QFile::copy(src, a.filePath("One.OTF")));
    ASSERT_TRUE(QFile::copy(src, a.filePath("Two.woff")));
    ASSERT_TRUE(QFile::copy(src, b.filePath("Three.ttf")));
    // QFile::copy does not create missing folders, so this one has to exist before the copy into
    // it.
    QDir(a.path()).mkdir("nested");
    ASSERT_TRUE(QFile::copy(src, a.filePath("nested/Four.ttf")));
    // A missing folder is passed over; listing is not recursive.
    EXPECT_EQ(Fonts::registerFrom({a.filePath("missing"), a.path(), b.path()}), 2);
}
