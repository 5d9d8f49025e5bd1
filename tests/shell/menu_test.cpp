// The pop-up menu system in a real widget tree: one menu at a time, a click
// outside or Escape only closes it, a picked row closes it before acting.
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
    w.a->tap();
    ASSERT_TRUE(w.menus.current());
    const QUuid first = w.menus.current()->id;
    EXPECT_TRUE(w.a->isOpen());
    w.a->tap();
    EXPECT_FALSE(w.menus.current());
    w.a->tap();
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
    w.a->tap();
    QApplication::processEvents();
    QTest::mouseClick(w.layer, Qt::LeftButton, {}, QPoint(450, 315));
    EXPECT_FALSE(w.menus.current());
    EXPECT_TRUE(w.log.isEmpty());  // the button under the click saw nothing
}

TEST_F(MenuTest, EscapeClosesWhereverTheFocusIs) {
    Window w;
    w.below->setFocus();
    w.a->tap();
    QTest::keyClick(w.below, Qt::Key_Escape);
    EXPECT_FALSE(w.menus.current());
}

TEST_F(MenuTest, PickingARowClosesFirstThenActs) {
    Window w;
    w.a->tap();
    QApplication::processEvents();
    auto* row = w.layer->card()->findChild<MenuRow*>();
    ASSERT_TRUE(row);
    row->pick();
    EXPECT_EQ(w.log, QStringList{"closed a"});
    QApplication::processEvents();  // the card goes after the event, not inside it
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
