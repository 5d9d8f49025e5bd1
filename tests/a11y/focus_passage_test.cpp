// Where the focus passes when a key closes a menu or swaps the side panel's
// part: straight to where it lands. A reader speaks every control the focus
// arrives at, so a stop on the way (the window's first button, the panel
// itself) is heard as if the user had gone there.
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "a11y_fixture.h"
#include "support/focus_heard.h"

using namespace tavlen;

namespace {

const QString kAccountButton = QStringLiteral("Анна Смирнова, anna@example.com");

QString passageFocusName() {
    QWidget* f = QApplication::focusWidget();
    QAccessibleInterface* a = f ? QAccessible::queryAccessibleInterface(f) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
}

}  // namespace

class FocusPassage : public A11yFixture {
protected:
    // Tab until the focus is on the control named `name`.
    static bool tabToNamed(const QString& name, int most = 80) {
        for (int i = 0; i < most && passageFocusName() != name; ++i) key(Qt::Key_Tab);
        return passageFocusName() == name;
    }
    // Arrows in the open menu until its row `name` has the focus.
    static bool arrowToRow(const QString& name, int most = 20) {
        for (int i = 0; i < most && passageFocusName() != name; ++i) key(Qt::Key_Down);
        return passageFocusName() == name;
    }
};

// The account menu closed by Escape, and by Return on a row: the focus goes
// back to the menu's button and nowhere else on the way.
TEST_F(FocusPassage, AMenuClosedByKeysGivesTheFocusStraightBack) {
    const struct {
        const char* name;
        const char* row;  // the row Return picks; none: Escape
        Page lands;
    } cases[] = {
        {"Escape", "", Page::code},
        {"Return on a row", "Модели", Page::models},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store = std::make_unique<Store>();
        auto root = demoWindow("1", 1180);
        QTest::keyClick(root.get(), Qt::Key_Shift);
        ASSERT_TRUE(tabToNamed(kAccountButton));
        QPointer<QWidget> opener = QApplication::focusWidget();
        key(Qt::Key_Space);
        const QString row = QString::fromUtf8(c.row);
        if (!row.isEmpty()) ASSERT_TRUE(arrowToRow(row)) << "the menu has no row the arrows reach";
        ASSERT_NE(QApplication::focusWidget(), opener.data()) << "the menu took no focus";
        FocusHeard heard;
        key(row.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
        EXPECT_EQ(store->page(), c.lands);
        EXPECT_EQ(heard.names().join(" | ").toStdString(), kAccountButton.toStdString());
        ASSERT_EQ(heard.told().size(), 1);
        EXPECT_EQ(heard.told().first().widget.data(), opener.data());
    }
}

// A menu opened by keys is named by what opened it (a button, or the row of
// a list the keyboard is on), so the reader arriving in it hears which menu
// it is.
TEST_F(FocusPassage, AMenuIsNamedByWhatOpenedIt) {
    const struct {
        const char* name;
        const char* opener;  // the control, or the row, the menu is opened on
        Qt::Key key;
    } cases[] = {
        {"the account button", "Анна Смирнова, anna@example.com", Qt::Key_Space},
        {"a chat's row", "Рефакторинг API на TypeScript", Qt::Key_Menu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store = std::make_unique<Store>();
        auto root = demoWindow("1", 1180);
        QTest::keyClick(root.get(), Qt::Key_Shift);
        const QString opener = QString::fromUtf8(c.opener);
        bool there = false;
        for (int i = 0; i < 80 && !there; ++i) {
            key(Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            QAccessibleInterface* a = f ? QAccessible::queryAccessibleInterface(f) : nullptr;
            QAccessibleInterface* item = a ? a->focusChild() : nullptr;
            there = a && (a->text(QAccessible::Name) == opener || (item && item->text(QAccessible::Name) == opener));
        }
        ASSERT_TRUE(there) << "Tab never reached " << c.opener;
        FocusHeard heard;
        key(c.key);
        ASSERT_FALSE(heard.told().isEmpty()) << "the menu took no focus";
        EXPECT_EQ(heard.told().last().role, QAccessible::PopupMenu);
        EXPECT_EQ(heard.names().join(" | ").toStdString(), opener.toStdString());
    }
}

// The arrows pressed while the menu is still coming in: the row they reached
// keeps the focus when the menu has come.
TEST_F(FocusPassage, ARowReachedWhileTheMenuComesInKeepsTheFocus) {
    auto root = demoWindow("1", 1180);
    QTest::keyClick(root.get(), Qt::Key_Shift);
    ASSERT_TRUE(tabToNamed(kAccountButton));
    AnimClock::setInstant(false);
    AnimClock::setManualTime(0);
    key(Qt::Key_Space);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    const QString reached = passageFocusName();
    for (int i = 0; i < 10; ++i) {
        AnimClock::advance(0.05);
        settle();
    }
    AnimClock::setManualTime(std::nullopt);
    AnimClock::setInstant(true);
    settle();
    EXPECT_NE(reached, kAccountButton) << "the arrows reached no row";
    EXPECT_EQ(passageFocusName().toStdString(), reached.toStdString());
}

// The side panel's toggle pressed by Space, both ways: the focus goes to the
// toggle of the part that comes, without a stop on the panel.
TEST_F(FocusPassage, TheSidePanelsToggleHandsTheFocusToItsCounterpart) {
    auto root = demoWindow("1", 1180);
    QTest::keyClick(root.get(), Qt::Key_Shift);
    const QString hide = QStringLiteral("Скрыть меню"), show = QStringLiteral("Показать меню");
    ASSERT_TRUE(tabToNamed(hide));
    FocusHeard heard;
    key(Qt::Key_Space);
    ASSERT_FALSE(store->sidebarOpen());
    EXPECT_EQ(heard.names().join(" | ").toStdString(), show.toStdString());
    heard.clear();
    key(Qt::Key_Space);
    ASSERT_TRUE(store->sidebarOpen());
    EXPECT_EQ(heard.names().join(" | ").toStdString(), hide.toStdString());
}

// A period chosen by keys on the overview: the page loads it, the spinner
// standing in for everything meanwhile, and the keyboard comes back to the
// chosen period without the focus ever passing through the window.
TEST_F(FocusPassage, APeriodChosenByKeysKeepsTheFocusThroughTheLoad) {
    auto root = demoWindow("1", 1180);
    store->go(Page::overview);
    const QString period = QStringLiteral("90 дн.");
    ASSERT_TRUE(settleUntil([&] {
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w->isVisible() && w->accessibleName() == period) return true;
        return false;
    })) << "the overview never showed its periods";
    QTest::keyClick(root.get(), Qt::Key_Shift);
    ASSERT_TRUE(tabToNamed(period));
    FocusHeard heard;
    key(Qt::Key_Space);
    ASSERT_TRUE(settleUntil([&] {
        QWidget* f = QApplication::focusWidget();
        QAccessibleInterface* a = f ? QAccessible::queryAccessibleInterface(f) : nullptr;
        return a && a->text(QAccessible::Name) == period && a->state().checked;
    })) << "the keyboard is on " << passageFocusName().toStdString() << " after the load";
    for (const FocusHeard::Told& t : heard.told())
        EXPECT_TRUE(t.name == period || t.role == QAccessible::Animation)
            << "the focus passed through " << t.name.toStdString();
}
