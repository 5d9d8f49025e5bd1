// The pop-up menu system in a real widget tree, driven by real input through
// the window: one menu at a time, a click outside or Escape only closes it,
// a press anywhere inside the card stays inside it, a clicked row closes the
// menu before acting.
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "design/menu_button.h"
#include "design/menu_card.h"
#include "design/menu_layer.h"
#include "design/menu_row.h"
#include "design/menus.h"
#include "shell_fixture.h"
#include "support/real_input.h"

using namespace tavlen;

namespace {

struct Window {
    QWidget root;
    Menus menus;
    MenuButton* a;
    MenuButton* b;
    QPushButton* below;
    MenuLayer* layer;
    QStringList log;

    Window() {
        root.resize(800, 600);
        auto content = [this](const QString& name) {
            return [this, name](Menus& m) -> QWidget* {
                auto* box = new QWidget;
                auto* lay = new QVBoxLayout(box);
                lay->addWidget(new MenuLabel("Группа"));
                MenuRow::Options o;
                o.icon = Ph::gear;
                lay->addWidget(new MenuRow(m, name + " row", o, [this, name] {
                    log << (menus.current() ? "open" : "closed") + QString(" ") + name;
                }));
                lay->addWidget(new MenuSeparator);
                return box;
            };
        };
        a = new MenuButton(menus, MenuSide::below, false, false, 200, {}, content("a"), &root);
        a->setGeometry(20, 20, 120, 32);
        b = new MenuButton(menus, MenuSide::above, true, false, 96, {}, content("b"), &root);
        b->setGeometry(600, 540, 120, 32);
        below = new QPushButton("below", &root);
        below->setGeometry(400, 300, 100, 30);
        QObject::connect(below, &QPushButton::clicked, [this] { log << "below clicked"; });
        layer = new MenuLayer(menus, &root);
        root.show();
    }
};

}  // namespace

class MenuTest : public ShellFixture {};

TEST_F(MenuTest, ButtonOpensAndClosesItsOwnMenu) {
    Window w;
    RealInput::click(w.a);
    ASSERT_TRUE(w.menus.current());
    const QUuid first = w.menus.current()->id;
    EXPECT_TRUE(w.a->isOpen());
    RealInput::click(w.a);  // the layer lies over the button: the click only closes
    EXPECT_FALSE(w.menus.current());
    RealInput::click(w.a);
    ASSERT_TRUE(w.menus.current());
    EXPECT_NE(w.menus.current()->id, first);
}

TEST_F(MenuTest, AnotherButtonReplacesTheOpenMenu) {
    Window w;
    w.a->tap();
    w.b->tap();
    EXPECT_FALSE(w.a->isOpen());
    EXPECT_TRUE(w.b->isOpen());
}

TEST_F(MenuTest, ClickOutsideOnlyCloses) {
    Window w;
    RealInput::click(w.a);
    ASSERT_TRUE(w.menus.current());
    RealInput::click(w.below);
    EXPECT_FALSE(w.menus.current());
    EXPECT_TRUE(w.log.isEmpty());  // the button under the click saw nothing
    RealInput::click(w.below);     // with the menu gone, clicks reach the window again
    EXPECT_EQ(w.log, QStringList{"below clicked"});
}

TEST_F(MenuTest, EscapeClosesWhereverTheFocusIs) {
    Window w;
    w.below->setFocus();
    RealInput::click(w.a);
    RealInput::key(w.below, Qt::Key_Escape);
    EXPECT_FALSE(w.menus.current());
}

// A press that lands in the card, on a row or anywhere else, stays inside it;
// the row's action runs on the release, after the menu has closed.
TEST_F(MenuTest, ClickingARowClosesFirstThenActs) {
    Window w;
    RealInput::click(w.a);
    ASSERT_TRUE(w.layer->card());
    auto* row = w.layer->card()->findChild<MenuRow*>();
    ASSERT_TRUE(row);
    RealInput::press(row);
    EXPECT_TRUE(w.menus.current());  // held: nothing closed yet
    ASSERT_TRUE(w.layer->card());
    RealInput::release(row);
    EXPECT_EQ(w.log, QStringList{"closed a"});
    EXPECT_FALSE(w.menus.current());
    EXPECT_FALSE(w.layer->card());
}

TEST_F(MenuTest, APressInsideTheCardButOffTheRowsKeepsItOpen) {
    Window w;
    RealInput::click(w.a);
    QPointer<MenuCard> card = w.layer->card();
    ASSERT_TRUE(card);
    auto* caption = card->findChild<MenuLabel*>();
    auto* separator = card->findChild<MenuSeparator*>();
    ASSERT_TRUE(caption && separator);
    RealInput::click(caption);
    RealInput::click(separator);
    RealInput::click(card, QPoint(2, card->height() / 2));  // the card's own padding
    EXPECT_TRUE(w.menus.current());
    EXPECT_TRUE(card);
    EXPECT_TRUE(w.log.isEmpty());
    // A press on a row that is released outside it picks nothing.
    auto* row = card->findChild<MenuRow*>();
    RealInput::press(row);
    RealInput::release(caption);
    EXPECT_TRUE(w.log.isEmpty());
    EXPECT_TRUE(w.menus.current());
}

TEST_F(MenuTest, CardStaysInsideTheWindowAndFlips) {
    Window w;
    w.b->tap();  // above, trailing aligned, near the bottom right
    QApplication::processEvents();
    const QRect card = w.layer->cardGeometry();
    EXPECT_EQ(card.right() + 1, 720);       // the anchor's trailing edge
    EXPECT_LE(card.bottom() + 1, 540 - 8);  // above the anchor with its gap
    EXPECT_GE(card.width(), 96);
}

TEST_F(MenuTest, ResetDropsTheCardWithoutAFade) {
    Window w;
    w.a->tap();
    w.menus.reset();
    EXPECT_FALSE(w.menus.current());
    EXPECT_FALSE(w.layer->card());
}

TEST_F(MenuTest, RendersACard) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        Window w;
        w.a->tap();
        settle();
        EXPECT_TRUE(w.root.grab().save(shotPath(QString("menu-%1").arg(theme))));
    }
}
