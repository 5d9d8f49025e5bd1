// The sign-in view's states: the two modes, the banner, the busy look.
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "design/logos.h"
#include "design/t.h"
#include "design/text_block.h"
#include "shell/login_view.h"
#include "design/shell_button.h"
#include "service/auth_flow.h"
#include "service/keychain.h"
#include "shell_fixture.h"
#include "support/real_input.h"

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
    RealInput::click(view->submitButton());
    // The store refuses a short key before any request and says why.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->signingIn(); }, 30000));
    EXPECT_TRUE(store->error());
    EXPECT_TRUE(svc.requests().isEmpty());
    EXPECT_EQ(view->keyEdit()->text(), "  tv_short ");
}

// The browser may never come back: while it has the sign-in, "Отмена" and
// Escape give it up and open both ways in again.
TEST_F(LoginTest, AWaitingWebSignInCanBeCancelled) {
    int opened = 0;
    store->auth().opener = [&](const QUrl&) {
        ++opened;
        return true;  // the browser opens and never calls back
    };
    EXPECT_FALSE(view->cancelButton()->isVisible());
    for (bool byKey : {false, true}) {
        RealInput::click(view->googleButton());
        ASSERT_TRUE(waitUntil([&] { return store->auth().isPending(); })) << byKey;
        settle();
        EXPECT_TRUE(store->signingIn());
        EXPECT_FALSE(view->googleButton()->isEnabled());
        ASSERT_TRUE(view->cancelButton()->isVisible());
        if (byKey)
            RealInput::key(view.get(), Qt::Key_Escape);
        else
            RealInput::click(view->cancelButton());
        ASSERT_TRUE(waitUntil([&] { return !store->signingIn(); })) << byKey;
        settle();
        EXPECT_FALSE(store->auth().isPending());
        EXPECT_FALSE(view->cancelButton()->isVisible());
        EXPECT_TRUE(view->googleButton()->isEnabled());
        EXPECT_FALSE(store->error());  // giving up is not an error
    }
    EXPECT_EQ(opened, 2);
    // The key form works again.
    view->toggleMode();
    view->keyEdit()->setText("tv_short");
    EXPECT_TRUE(view->submitButton()->isEnabled());
}

// The stored key goes as soon as the browser hands back a grant: a
// redemption that then fails leaves the client signed out, on this screen,
// with the service's refusal told and the key gone for good.
TEST_F(LoginTest, AFailedRedemptionLeavesTheClientSignedOut) {
    struct Case {
        const char* name;
        Answer redeem;
        QString banner;  // empty: no banner
    };
    Answer cut;
    cut.raw = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{");
    const Case cases[] = {
        {"expired grant", Answer::redirect(302, "/?login=error"),
         QStringLiteral("Не удалось ответить. Попробуйте ещё раз.")},
        {"connection lost", cut, QString()},
    };
    svc.on("GET", "/", Answer::text(200, "page"));
    store->auth().opener = [this](const QUrl&) {
        QTimer::singleShot(0, store.get(), [this] { store->auth().deliver(QUrl("tavlen://auth?g=G1")); });
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->setPhase(Store::Phase::signedOut);
        API::shared().setKey(QStringLiteral("tv_live_keptkey123"));
        Keychain::save(QStringLiteral("tv_live_keptkey123"));
        svc.on("GET", "/api/auth/desktop/redeem", c.redeem);
        svc.clearRequests();
        RealInput::click(view->googleButton());
        ASSERT_TRUE(settleUntil(
            [&] { return !store->signingIn() && !svc.requestsTo("GET", "/api/auth/desktop/redeem").isEmpty(); }));
        EXPECT_FALSE(API::shared().key());
        EXPECT_FALSE(Keychain::read());
        EXPECT_EQ(store->phase(), Store::Phase::signedOut);
        EXPECT_TRUE(svc.requestsTo("GET", "/api/account").isEmpty());
        EXPECT_EQ(view->errorBanner()->isVisible(), !c.banner.isEmpty());
        EXPECT_EQ(store->error().value_or(QString()), c.banner);
        EXPECT_TRUE(view->googleButton()->isEnabled());
    }
}

namespace {
// How far the drawing inside `r` strays from the view's background at most:
// a full-strength text stands out far more than a dimmed one.
int strongestContrast(const QImage& image, const QRect& r) {
    const QColor ground = T::bg();
    int most = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            most = std::max(most, std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                                      std::abs(c.blue() - ground.blue()));
        }
    return most;
}
}  // namespace

// The footer's dot and domain stand at the content's leading margin, as the
// wordmark does, at every width.
TEST_F(LoginTest, TheFooterStandsAtTheLeadingMargin) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (const int width : {1180, 768, 600, 400}) {
            view->resize(width, 700);
            settle();
            const QImage shot = view->grab().toImage();
            // The brand dot is the only red in the bottom band.
            int left = -1;
            for (int x = 0; x < shot.width() && left < 0; ++x)
                for (int y = shot.height() - 40; y < shot.height(); ++y) {
                    const QColor c = shot.pixelColor(x, y);
                    if (c.red() > 150 && c.green() < 90 && c.blue() < 100) {
                        left = x;
                        break;
                    }
                }
            EXPECT_NEAR(left, 40, 1) << theme << " " << width;
        }
    }
}

// While the browser has the sign-in, both provider buttons are dimmed as
// well as refusing clicks; they come back at full strength after it.
TEST_F(LoginTest, TheProviderButtonsLookDisabledWhileTheBrowserHasTheSignIn) {
    store->auth().opener = [](const QUrl&) { return true; };
    auto contrast = [this] {
        QWidget* b = view->githubButton();
        return strongestContrast(view->grab().toImage(), QRect(b->mapTo(view.get(), QPoint(0, 0)), b->size()));
    };
    const int idle = contrast();
    RealInput::click(view->googleButton());
    ASSERT_TRUE(waitUntil([&] { return store->auth().isPending(); }));
    settle();
    EXPECT_FALSE(view->githubButton()->isEnabled());
    const int waiting = contrast();
    EXPECT_LT(waiting, idle * 6 / 10) << idle << " at rest";
    RealInput::click(view->cancelButton());
    ASSERT_TRUE(waitUntil([&] { return !store->signingIn(); }));
    settle();
    EXPECT_EQ(contrast(), idle);
}

// The key form promises the keychain only where a secret store runs.
TEST_F(LoginTest, WithoutASecretStoreTheKeyFormSaysTheKeyLastsThisRun) {
    auto leadText = [this] { return view->leadText()->text(); };
    view->toggleMode();
    EXPECT_TRUE(leadText().contains("хранится в связке ключей")) << leadText().toStdString();
    auto none = std::make_shared<MemorySecretStore>();
    none->failWrites = true;
    Keychain::setStoreForTests(none);
    LoginView other(*store);
    other.toggleMode();
    const QString lead = other.leadText()->text();
    EXPECT_TRUE(lead.startsWith("Вставьте ключ")) << lead.toStdString();
    Keychain::setStoreForTests(std::make_shared<MemorySecretStore>());
    EXPECT_FALSE(lead.contains("хранится в связке ключей")) << lead.toStdString();
    EXPECT_TRUE(lead.endsWith(Keychain::sessionOnlyNotice())) << lead.toStdString();
    EXPECT_NE(Keychain::sessionOnlyNotice(),
              "The system keychain is not available: the key is kept until the program closes.");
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

TEST_F(LoginTest, RendersWhileTheBrowserHasTheSignIn) {
    store->auth().opener = [](const QUrl&) { return true; };
    RealInput::click(view->googleButton());
    ASSERT_TRUE(waitUntil([&] { return store->auth().isPending(); }));
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 900, 768, 640, 400}) {
            view->resize(width, 700);
            settle();
            EXPECT_TRUE(view->grab().save(shotPath(QString("login-waiting-%1-%2").arg(theme).arg(width))));
        }
    }
    store->auth().cancel();
    settle();
}
