// The balance pill, the top-up sheet and the collapsed rail in the whole
// window, driven by real input: digits that keep their width, the sheet's
// close control, and the rail's account button that is its avatar.
#include <QEnterEvent>
#include <QImage>
#include <QTest>

#include "design/menu_button.h"
#include "design/menu_layer.h"
#include "design/shell_button.h"
#include "shell/login_view.h"
#include "shell/rail.h"
#include "shell/top_up_pill.h"
#include "shell/top_up_sheet.h"
#include "shell_fixture.h"
#include "support/real_input.h"
#include "window/app_root.h"

using namespace tavlen;

namespace {

// The pill's button whose accessible name begins with `name`.
ShellButton* pillButton(QWidget& root, const QString& name) {
    auto* pill = root.findChild<TopUpPill*>();
    if (!pill) return nullptr;
    for (auto* b : pill->findChildren<ShellButton*>())
        if (b->accessibleName().startsWith(name)) return b;
    return nullptr;
}

// What `w` paints by itself, on a clear ground.
QImage paintOf(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The rightmost column of `image` (from `fromX` on) that holds solid paint,
// or -1.
int inkRight(const QImage& image, int fromX) {
    for (int x = image.width() - 1; x >= fromX; --x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).alpha() > 160) return x;
    return -1;
}

// Hover as a pointer gives it; where the platform sends no enter event for
// a synthetic move, the event a real pointer would bring.
void hover(QWidget* w) {
    const QPoint centre = w->rect().center();
    QTest::mouseMove(RealInput::windowOf(w), RealInput::inWindow(w, centre));
    RealInput::turn();
    if (!w->underMouse()) {
        QEnterEvent enter(centre, RealInput::inWindow(w, centre), w->mapToGlobal(centre));
        QApplication::sendEvent(w, &enter);
        RealInput::turn();
    }
}

}  // namespace

class ShellControls : public ShellFixture {
protected:
    void TearDown() override {
        qunsetenv("TAVLEN_TAB");
        ShellFixture::TearDown();
    }
    std::unique_ptr<AppRoot> window(int width, int height = 780) {
        auto root = std::make_unique<AppRoot>(*store);
        root->resize(width, height);
        root->show();
        settle();
        return root;
    }
    void setBalance(double balance) {
        Account a = store->account().value_or(Account{});
        a.balance = balance;
        store->setAccount(a);
        settle();
    }
};

// Every digit takes one width in the pill and in the sheet's figure, so a
// changing balance never makes either jump.
TEST_F(ShellControls, BalanceDigitsTakeOneWidthInThePillAndTheSheet) {
    startDemo();
    auto root = window(1180);
    ShellButton* balance = pillButton(*root, "Баланс");
    ShellButton* topUp = pillButton(*root, "Пополнить");
    ASSERT_TRUE(balance && topUp);
    RealInput::click(topUp);
    ASSERT_TRUE(store->showTopUp());
    auto* sheet = root->findChild<TopUpSheet*>();
    ASSERT_TRUE(sheet);

    struct Seen {
        int pill, ink, figure;
    };
    std::vector<Seen> seen;
    // Thin and wide digits of the same count, in each of the compact forms;
    // the letter after them stands at the same place.
    for (const double b : {1'110'000.0, 8'880'000.0, 11'000.0, 88'000.0, 1'100.0, 8'800.0}) {
        setBalance(b);
        seen.push_back(
            {balance->sizeHint().width(), inkRight(paintOf(balance), 30), sheet->balanceFigure()->sizeHint().width()});
        ASSERT_GT(seen.back().ink, 30) << b;
    }
    for (size_t i = 0; i < seen.size(); i += 2) {
        EXPECT_EQ(seen[i].pill, seen[i + 1].pill) << "pair " << i / 2;
        EXPECT_NEAR(seen[i].ink, seen[i + 1].ink, 1) << "pair " << i / 2;
        EXPECT_EQ(seen[i].figure, seen[i + 1].figure) << "pair " << i / 2;
    }
}

// The sheet's close control: a 32-point square with no wash under the
// pointer, shrinking while held, closing the sheet on release.
TEST_F(ShellControls, TheTopUpSheetClosesByItsCloseControl) {
    startDemo();
    for (const int width : {1180, 600}) {
        auto root = window(width);
        ShellButton* topUp = pillButton(*root, "Пополнить");
        ASSERT_TRUE(topUp);
        RealInput::click(topUp);
        auto* sheet = root->findChild<TopUpSheet*>();
        ASSERT_TRUE(store->showTopUp() && sheet) << width;
        ShellButton* close = sheet->closeButton();
        ASSERT_TRUE(close->isVisible());
        EXPECT_EQ(close->size(), QSize(32, 32)) << width;
        EXPECT_EQ(close->accessibleName(), "Закрыть");

        const QImage rest = close->grab().toImage();
        hover(close);
        EXPECT_EQ(close->grab().toImage(), rest) << "no wash under the pointer at " << width;

        RealInput::press(close);
        EXPECT_DOUBLE_EQ(close->pressNow(), 0.97);
        EXPECT_TRUE(store->showTopUp());
        RealInput::release(close);
        EXPECT_FALSE(store->showTopUp()) << width;
        ASSERT_TRUE(settleUntil([&] { return !root->findChild<TopUpSheet*>(); })) << width;
    }
}

// The rail's account button is the 32-point avatar itself: centred in the
// rail, shrinking while held, and its menu opens 8 points to its right
// with the account header, at least 256 wide.
TEST_F(ShellControls, TheRailAccountButtonIsTheAvatar) {
    qputenv("TAVLEN_TAB", "rail");
    startDemo();
    ASSERT_FALSE(store->sidebarOpen());
    auto root = window(1180);
    auto* rail = root->findChild<Rail*>();
    ASSERT_TRUE(rail && rail->isVisible());
    MenuButton* account = rail->accountButton();
    EXPECT_EQ(account->size(), QSize(32, 32));
    EXPECT_EQ(account->x() * 2 + account->width(), rail->width()) << "centred in the rail";
    EXPECT_EQ(account->accessibleName(), store->userName());

    // The avatar is the button's own face, so it shrinks with the press.
    const QImage rest = account->grab().toImage();
    RealInput::press(account);
    EXPECT_DOUBLE_EQ(account->pressNow(), 0.97);
    EXPECT_NE(account->grab().toImage(), rest);
    RealInput::release(account);
    ASSERT_TRUE(account->isOpen());
    auto* layer = root->findChild<MenuLayer*>();
    ASSERT_TRUE(layer && layer->card());
    const QRect card = layer->cardGeometry();
    const QRect anchor(account->mapTo(root.get(), QPoint(0, 0)), account->size());
    EXPECT_EQ(card.left(), anchor.right() + 1 + 8);
    EXPECT_GE(card.width(), 256);
    EXPECT_GE(card.top(), 8);
    EXPECT_LE(card.bottom() + 1, root->height() - 8);

    // A second click on the avatar only closes the menu.
    RealInput::click(account);
    ASSERT_TRUE(settleUntil([&] { return !account->isOpen(); }));
    EXPECT_FALSE(layer->card());
}

// The sign-in view, the top-up sheet and the collapsed rail with its menu,
// in both themes at the widths users meet.
TEST_F(ShellControls, RendersTheSignInTheSheetAndTheRail) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (const int width : {1180, 768, 600}) {
            const QString at = QString("%1-%2").arg(theme).arg(width);
            store = std::make_unique<Store>();
            startDemo("login");
            {
                auto root = window(width);
                ASSERT_TRUE(qobject_cast<LoginView*>(root->content()));
                EXPECT_TRUE(root->grab().save(shotPath("controls-sign-in-" + at)));
            }
            store = std::make_unique<Store>();
            qputenv("TAVLEN_TAB", "rail");
            startDemo();
            qunsetenv("TAVLEN_TAB");
            auto root = window(width);
            ShellButton* topUp = pillButton(*root, "Пополнить");
            ASSERT_TRUE(topUp);
            RealInput::click(topUp);
            ASSERT_TRUE(store->showTopUp());
            EXPECT_TRUE(root->grab().save(shotPath("controls-top-up-" + at)));
            RealInput::key(root.get(), Qt::Key_Escape);
            ASSERT_TRUE(settleUntil([&] { return !root->findChild<TopUpSheet*>(); }));
            EXPECT_TRUE(root->grab().save(shotPath("controls-rail-" + at)));
            if (auto* rail = root->findChild<Rail*>(); rail && rail->isVisible()) {
                RealInput::click(rail->accountButton());
                EXPECT_TRUE(root->grab().save(shotPath("controls-rail-menu-" + at)));
            }
        }
    }
}
