// A theme switch cross-fades the window from its old colours over 0.3 s on
// the curve (0.2, 0) (0, 1), instead of recolouring at once.
#include <QGraphicsOpacityEffect>

#include "design/anim.h"
#include "design/theme.h"
#include "shell_fixture.h"
#include "window/app_root.h"

using namespace tavlen;

// The test holds the animation clock at chosen moments and samples the opacity of the effect on
// the root's content; the teardown releases the clock, so a failed assertion cannot leave it held
// for later tests.
class ThemeFadeTest : public ShellFixture {
protected:
    void TearDown() override {
        AnimClock::setManualTime(std::nullopt);
        AnimClock::setInstant(true);
        ShellFixture::TearDown();
    }
};

TEST_F(ThemeFadeTest, SwitchFadesOnTheCurve) {
    setTheme("dark");
    startDemo();
    AppRoot root(*store);
    root.resize(900, 700);
    root.show();
    settle();
    // Motion is switched on only once the dark window has settled, so the fade starts at 10.0.
    AnimClock::setInstant(false);
    AnimClock::setManualTime(10.0);
    setTheme("light");
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(root.content()->graphicsEffect());
    ASSERT_TRUE(effect) << "the new colours fade in over a picture of the old";
    const Curve curve = Curve::bezier(0.2, 0, 0, 1);
    for (double t : {0.06, 0.15, 0.24}) {
        AnimClock::setManualTime(10.0 + t);
        AnimClock::advance(0);
        EXPECT_NEAR(effect->opacity(), curve.ease(t / 0.3), 0.02) << t;
    }
    // From 10.24 this reaches 10.34, past the fade's end at 10.3.
    AnimClock::advance(0.1);
    settle();
    EXPECT_FALSE(root.content()->graphicsEffect()) << "done after 0.3 s";
}
