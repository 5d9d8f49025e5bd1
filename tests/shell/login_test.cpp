// The sign-in view's states: the two modes, the banner, the busy look.
#include <QLineEdit>
#include <QTest>

#include "design/logos.h"
#include "shell/login_view.h"
#include "design/shell_button.h"
#include "shell_fixture.h"

using namespace tavlen;

class LoginTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        view = std::make_unique<LoginView>(*store);
        view->resize(900, 700);
        view->show();
        settle();
    }
    std::unique_ptr<LoginView> view;
};

TEST_F(LoginTest, StartsInWebModeWithoutBanner) {
    EXPECT_FALSE(view->withKey());
    EXPECT_TRUE(view->googleButton()->isVisible());
    EXPECT_FALSE(view->keyEdit()->isVisible());
    EXPECT_FALSE(view->errorBanner()->isVisible());
}

TEST_F(LoginTest, ToggleClearsTheErrorAndMovesTheFocus) {
    store->setError(QString("Ключ не подошёл"));
    settle();
    EXPECT_TRUE(view->errorBanner()->isVisible());
    view->toggleMode();
    settle();
    EXPECT_FALSE(store->error());
    EXPECT_FALSE(view->errorBanner()->isVisible());
    EXPECT_TRUE(view->withKey());
    view->activateWindow();
    EXPECT_TRUE(view->keyEdit()->isVisible());
    view->toggleMode();
    EXPECT_FALSE(view->keyEdit()->hasFocus());
}

TEST_F(LoginTest, SubmitNeedsMoreThanBlanksButPassesTheKeyAsTyped) {
    view->toggleMode();
    view->keyEdit()->setText("   ");
    EXPECT_FALSE(view->submitButton()->isEnabled());
    view->keyEdit()->setText("  tv_short ");
    EXPECT_TRUE(view->submitButton()->isEnabled());
    view->submitButton()->click();
    // The store refuses a short key before any request and says why.
    QTRY_VERIFY_WITH_TIMEOUT(!store->signingIn(), 3000);
    EXPECT_TRUE(store->error());
    EXPECT_TRUE(svc.requests().isEmpty());
    EXPECT_EQ(view->keyEdit()->text(), "  tv_short ");
}

TEST_F(LoginTest, Renders) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (bool key : {false, true}) {
            if (key != view->withKey()) view->toggleMode();
            if (key) store->setError(QString("Неверный ключ Tavlen. Проверьте, что скопировали его полностью."));
            settle();
            EXPECT_TRUE(view->grab().save(shotPath(QString("login-%1-%2").arg(theme, key ? "key" : "web"))));
        }
        store->setError(std::nullopt);
    }
}
