// How a start of the program runs: the probe's run without a window, except
// in demo mode, which never reaches the probe; and the icon the desktop entry
// names.
#include <QImage>
#include <gtest/gtest.h>

#include "support/shots.h"
#include "window/tavlen_app.h"
#include "support/shared_state.h"

using namespace tavlen;

TEST(Start, DemoModeStartsTheWindowEvenWithTheProbeVariable) {
    const ProgramEnvGuard envRestored;
    const struct {
        const char* demo;
        const char* probe;
        bool headless;
    } cases[] = {
        {nullptr, "1", true},  {"0", "1", true},          {"", "1", true},       {"1", "1", false},
        {"login", "1", false}, {nullptr, nullptr, false}, {"1", nullptr, false}, {nullptr, "yes", false},
    };
    for (const auto& c : cases) {
        c.demo ? qputenv("TAVLEN_DEMO", c.demo) : qunsetenv("TAVLEN_DEMO");
        c.probe ? qputenv("TAVLEN_PROBE", c.probe) : qunsetenv("TAVLEN_PROBE");
        EXPECT_EQ(TavlenApp::probeRunsHeadless(), c.headless)
            << (c.demo ? c.demo : "unset") << " / " << (c.probe ? c.probe : "unset");
    }
    qunsetenv("TAVLEN_DEMO");
    qunsetenv("TAVLEN_PROBE");
}

TEST(Start, TheIconIsASquarePictureOfTheFace) {
    const QImage icon = QImage::fromData(TavlenApp::iconPng(128), "PNG");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(128, 128));
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);      // a transparent corner
    EXPECT_GT(qAlpha(icon.pixel(64, 64)), 200);  // the face in the middle
    EXPECT_TRUE(icon.save(shotPath("app-icon")));
}
