// Where the keyboard lands in a painted list: entering by Tab it lands on
// the list's current item (the chosen model, not the card the keyboard last
// left), and the page shows that item, not the list's middle; after "more
// steps" pressed by keys it lands on the first step brought in.
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "a11y_fixture.h"
#include "account/model_grid.h"
#include "chat/transcript.h"
#include "support/real_input.h"

using namespace tavlen;

namespace {

QAccessibleInterface* focusedItemOf(QWidget* w) {
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    QAccessibleInterface* item = a ? a->focusChild() : nullptr;
    return item && item != a ? item : nullptr;
}

QString focusedItemName(QWidget* w) {
    QAccessibleInterface* item = focusedItemOf(w);
    return item ? item->text(QAccessible::Name) : QString();
}

// Whether the focused item of `w` lies whole inside what the window shows of
// `w` (inside every widget around it).
bool focusedItemShown(QWidget* w) {
    QAccessibleInterface* item = focusedItemOf(w);
    if (!item) return false;
    QWidget* top = w->window();
    const QRect r(top->mapFromGlobal(item->rect().topLeft()), item->rect().size());
    QRect shown(w->mapTo(top, QPoint(0, 0)), w->size());
    for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        shown &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
    return shown.contains(r);
}

}  // namespace

class FocusItem : public A11yFixture {
protected:
    // Tab until the focus is on `w`, at most `most` times.
    static bool tabTo(QWidget* root, QWidget* w, bool back = false, int most = 200) {
        for (int i = 0; i < most && QApplication::focusWidget() != w; ++i) {
            QWidget* f = QApplication::focusWidget();
            QTest::keyClick(f ? f : root, back ? Qt::Key_Backtab : Qt::Key_Tab);
            settle();
        }
        return QApplication::focusWidget() == w;
    }
};

// The cards are taller than the page: Tab into them shows the chosen card,
// under the top bar, not the grid's middle; after a click chose another
// model, Tab back into the grid lands on that one, and Space keeps it.
TEST_F(FocusItem, TabIntoTheModelCardsLandsOnTheChosenOneInView) {
    auto root = demoWindow("1", 1180);
    store->go(Page::models);
    settle();
    auto* grid = root->findChild<ModelGrid*>();
    ASSERT_TRUE(grid);
    ASSERT_TRUE(settleUntil([&] { return grid->count() > 1 && grid->height() > grid->visibleRegion().boundingRect().height(); }));
    QTest::keyClick(root.get(), Qt::Key_Shift);

    ASSERT_TRUE(tabTo(root.get(), grid));
    const QString first = focusedItemName(grid);
    EXPECT_TRUE(first.endsWith(QStringLiteral(", Выбрана"))) << first.toStdString();
    EXPECT_TRUE(focusedItemShown(grid)) << "the chosen card is out of view";

    // The keyboard walks to a card far down, so the grid remembers a card of
    // its own; a click then chooses another.
    for (int i = 0; i < 6; ++i) key(Qt::Key_Down);
    EXPECT_TRUE(focusedItemShown(grid)) << "the card the keyboard moved to is out of view";
    const QString walked = focusedItemName(grid);
    int pick = -1;
    for (int i = 0; i < grid->count() && pick < 0; ++i) {
        const QRect r = grid->tileRect(i).toAlignedRect();
        const QRect shown = grid->visibleRegion().boundingRect();
        if (!grid->selected(i) && grid->accessibleName(i) != walked && shown.contains(r)) pick = i;
    }
    ASSERT_GE(pick, 0) << "no other card in view to click";
    const QString picked = grid->keyOf(pick);
    RealInput::click(grid, grid->tileRect(pick).center().toPoint());
    ASSERT_TRUE(settleUntil([&] { return grid->selected(pick); })) << "the click chose nothing";

    // Out of the grid and back by keys.
    key(Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), grid);
    ASSERT_TRUE(tabTo(root.get(), grid, true));
    EXPECT_EQ(grid->keyIndex(), grid->indexOf(picked))
        << "Tab came back to " << focusedItemName(grid).toStdString() << ", not the chosen card";
    EXPECT_TRUE(focusedItemShown(grid)) << "the chosen card is out of view";
    key(Qt::Key_Space);
    EXPECT_TRUE(grid->selected(grid->indexOf(picked))) << "Space chose another model";
}

// "More steps" pressed by keys, with the list unfolding as it does on screen:
// the keyboard goes on to the first step it brought in, and Tab from there
// walks the steps brought in, not past them.
TEST_F(FocusItem, MoreStepsByKeysLandsOnTheFirstStepBroughtIn) {
    auto root = demoWindow("1", 1180, 900);
    openDemoAgentRun(*store);
    settle();
    auto* t = root->findChild<Transcript*>();
    ASSERT_TRUE(t);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(t->viewport());
    ASSERT_TRUE(list);
    const auto focused = [&] {
        QAccessibleInterface* f = list->focusChild();
        return f ? f->text(QAccessible::Name) : QString();
    };
    const QString more = QStringLiteral("Ещё 5 шагов");
    ASSERT_TRUE(settleUntil([&] {
        t->settle();
        for (int i = 0, n = list->childCount(); i < n; ++i)
            if (QAccessibleInterface* c = list->child(i); c && c->text(QAccessible::Name) == more) return true;
        return false;
    }));
    t->setFocus(Qt::TabFocusReason);
    settle();
    for (int i = 0; i < 40 && focused() != more; ++i) key(Qt::Key_Tab);
    ASSERT_EQ(focused(), more);

    // From here the list unfolds over time, as on screen: the keyboard is
    // placed while the steps are still growing in.
    AnimClock::setInstant(false);
    AnimClock::setManualTime(0);
    key(Qt::Key_Return);
    const QString landed = focused();
    EXPECT_TRUE(landed.startsWith(QStringLiteral("Смотрит файлы"))) << landed.toStdString();
    for (int i = 0; i < 20; ++i) {
        AnimClock::advance(0.1);
        settle();
    }
    AnimClock::setManualTime(std::nullopt);
    AnimClock::setInstant(true);
    t->settle();
    settle();
    EXPECT_EQ(focused(), landed) << "the keyboard moved while the steps grew in";
    // Tab goes on to the next step the reader has after it, not past the
    // steps brought in.
    QString next;
    bool seen = false;
    for (int i = 0, n = list->childCount(); i < n && next.isEmpty(); ++i) {
        QAccessibleInterface* c = list->child(i);
        if (!c) continue;
        if (seen && c->role() == QAccessible::Button) next = c->text(QAccessible::Name);
        seen = seen || c->text(QAccessible::Name) == landed;
    }
    ASSERT_FALSE(next.isEmpty());
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), next);
    EXPECT_TRUE(focusedItemShown(t->viewport())) << "the step after is out of view";
}
