// Space on a switch of the extension grids: the switch changes, the focus
// stays on it through the grid's rebuild, and a reader is told of nothing
// else on the way (the grid's rebuild used to hand the focus to the first
// control of the window, the logo, before anything else).
#include <QAccessible>
#include <QApplication>

#include "design/keep_place.h"
#include "design/t_switch.h"
#include "ext_fixture.h"
#include "extensions/card_shell.h"
#include "extensions/plugins_grid.h"
#include "extensions/skills_grid.h"
#include "support/focus_heard.h"

namespace {

QString readName(QWidget* w) {
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
}

}  // namespace

class KeepPlaceExt : public ExtFixture {
protected:
    // Tab as a user does until `target()` has the focus.
    bool tabTo(const std::function<QWidget*()>& target) {
        QTest::keyClick(root.get(), Qt::Key_Shift);
        for (int i = 0; i < 300; ++i) {
            if (QApplication::focusWidget() && QApplication::focusWidget() == target()) return true;
            RealInput::key(root.get(), Qt::Key_Tab);
            pump();
        }
        return false;
    }
};

TEST_F(KeepPlaceExt, SpaceOnASkillSwitchKeepsTheFocusOnIt) {
    ExtensionsPage* page = open(1180, "skills");
    ASSERT_TRUE(page && page->skills());
    SkillsGrid* grid = page->skills();
    const QString id = grid->order().value(3);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(tabTo([&] { return grid->toggleOf(id); })) << "Tab never reached the switch";
    const QString name = readName(grid->toggleOf(id));
    ASSERT_FALSE(name.isEmpty());

    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        FocusHeard heard;
        RealInput::key(root.get(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return page->ext().item(id) && page->ext().item(id)->enabled == on;
        }));
        pump();
        TSwitch* now = grid->toggleOf(id);
        ASSERT_TRUE(now);
        EXPECT_EQ(now->isOn(), on);
        ASSERT_EQ(QApplication::focusWidget(), now) << "the focus is on "
                                                    << readName(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(now->focusRingShown());
        for (const FocusHeard::Told& t : heard.told())
            EXPECT_EQ(t.name, name) << "a reader was told of " << t.name.toStdString() << " on the way";
    }
}

TEST_F(KeepPlaceExt, SpaceOnAPluginSwitchKeepsTheFocusOnItThroughItsRequest) {
    ExtensionsPage* page = open();
    ASSERT_TRUE(page && page->plugins());
    PluginsGrid* grid = page->plugins();
    ASSERT_TRUE(tabTo([&] { return grid->toggleOf("backend"); })) << "Tab never reached the switch";
    const QString name = readName(grid->toggleOf("backend"));

    FocusHeard heard;
    RealInput::key(root.get(), Qt::Key_Space);
    // While the requests run the switch waits, keeping the place.
    ASSERT_TRUE(waitUntil([&] {
        pump();
        return !grid->busy("backend") && page->ext().item("backend") && page->ext().item("backend")->enabled;
    }));
    pump();
    TSwitch* now = grid->toggleOf("backend");
    ASSERT_TRUE(now);
    EXPECT_TRUE(now->isOn());
    EXPECT_EQ(QApplication::focusWidget(), now) << "the focus is on "
                                                << readName(QApplication::focusWidget()).toStdString();
    ASSERT_FALSE(heard.told().isEmpty());
    EXPECT_EQ(heard.told().last().widget, now);
    for (const FocusHeard::Told& t : heard.told())
        EXPECT_EQ(t.name, name) << "a reader was told of " << t.name.toStdString() << " on the way";
}

// A plugin's card has nothing to press: a reader finds a named group that
// holds the switch, not a nameless button.
TEST_F(KeepPlaceExt, APluginCardIsANamedGroupWithoutAnAction) {
    ExtensionsPage* page = open();
    ASSERT_TRUE(page && page->plugins());
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(page->plugins()->card("backend"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->role(), QAccessible::Grouping);
    EXPECT_FALSE(card->text(QAccessible::Name).isEmpty());
    QAccessibleActionInterface* act = card->actionInterface();
    EXPECT_TRUE(!act || !act->actionNames().contains(QAccessibleActionInterface::pressAction()));
}
