// The top-up button's red hover glow falls outside its capsule.
#include <QTest>

#include "design/shell_button.h"
#include "design/t.h"
#include "shell/top_up_pill.h"
#include "shell_fixture.h"

using namespace tavlen;

// Compares one pixel just under the button before and after the pointer enters it, grabbed from
// the pill so that paint outside the button's own rectangle counts.
class TopUpGlowTest : public ShellFixture {};

TEST_F(TopUpGlowTest, HoverGlowShowsBelowTheButton) {
    setTheme("light");
    startDemo();
    QWidget window;
    window.resize(400, 56);
    auto* pill = new TopUpPill(*store, &window);
    pill->setGeometry(20, 0, pill->sizeHint().width(), 56);
    window.show();
    settle();
    ShellButton* button = nullptr;
    for (auto* b : pill->findChildren<ShellButton*>())
        if (b->accessibleName() == "Пополнить") button = b;
    ASSERT_TRUE(button);
    // Just under the button, inside the pill: the pill's own colour at rest.
    const QPoint below = button->geometry().bottomLeft() + QPoint(button->width() / 2, 4);
    const QColor rest = pill->grab().toImage().pixelColor(below);
    QTest::mouseMove(&window, button->mapTo(&window, button->rect().center()));
    settle();
    if (!button->hovered()) {
        // The simulated move may bring no hover, so an enter event is then sent straight to the
        // button.
        QEnterEvent enter(button->rect().center(), button->mapTo(&window, button->rect().center()),
                          button->mapToGlobal(button->rect().center()));
        QApplication::sendEvent(button, &enter);
        settle();
    }
    ASSERT_TRUE(button->hovered());
    const QColor lit = pill->grab().toImage().pixelColor(below);
    // Red minus green measures tint, not brightness: a grey pixel gives 0 at rest, so the lit one
    // needs red more than 20 above green.
    EXPECT_GT(lit.red() - lit.green(), rest.red() - rest.green() + 20) << "a red glow under the button";
}
