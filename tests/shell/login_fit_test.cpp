// The sign-in form measured after its texts wrap: nothing in it is squeezed
// below its own height, at any width users meet.
#include <QLayout>
#include <QTest>

#include "design/shell_button.h"
#include "shell/login_view.h"
#include "shell_fixture.h"

using namespace tavlen;

// Opens the sign-in view at four widths, switches it to the key form and sets a long error, then
// checks that the toggle and the form around it still get the height their contents ask for.
class LoginFitTest : public ShellFixture {};

TEST_F(LoginFitTest, ToggleKeepsItsHeightUnderAWrappedBanner) {
    for (int width : {1180, 768, 640, 400}) {
        LoginView view(*store);
        view.resize(width, 780);
        view.show();
        settle();
        ShellButton* toggle = view.toggleButton();
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        settle();
        ASSERT_TRUE(view.withKey());
        store->setError(
            QString("Ключ не подошёл: проверьте, что он скопирован целиком, без пробелов и переносов "
                    "строк, и что срок его действия ещё не истёк."));
        settle();
        ASSERT_TRUE(view.errorBanner()->isVisible());
        EXPECT_GE(toggle->height(), toggle->sizeHint().height()) << width;
        // Climbs to the view's direct child, so the checks below measure the whole form and not
        // the toggle's nearest container.
        QWidget* form = toggle->parentWidget();
        while (form->parentWidget() != &view) form = form->parentWidget();
        EXPECT_TRUE(form->rect().contains(QRect(toggle->mapTo(form, QPoint()), toggle->size()))) << width;
        EXPECT_GE(form->height(), form->layout()->heightForWidth(form->width())) << width;
        // The store outlives each view, so the error must not reach the next width.
        store->setError(std::nullopt);
    }
}
