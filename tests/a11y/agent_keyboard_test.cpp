// The agent's review by the keyboard alone and as a screen reader reads it:
// the steps of the run and the proposal card's buttons inside the transcript,
// the changed files of the changes sheet with their diffs, the repository
// picker's rows. Keys go through the window; what the reader gets is read
// from the accessible tree.
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "agent/changes_list.h"
#include "agent/picker_list.h"
#include "agent/repo_picker.h"
#include "chat/transcript.h"
#include "engine/demo_agent_run.h"
#include "engine/workspace.h"
#include "a11y_fixture.h"

using namespace tavlen;

namespace {

// The child of `list` the reader is told has the focus, by name.
QString focusedName(QAccessibleInterface* list) {
    QAccessibleInterface* f = list ? list->focusChild() : nullptr;
    return f ? f->text(QAccessible::Name) : QString();
}

QAccessibleInterface* childNamed(QAccessibleInterface* list, const std::function<bool(const QString&)>& match) {
    for (int i = 0, n = list->childCount(); i < n; ++i)
        if (QAccessibleInterface* c = list->child(i); c && match(c->text(QAccessible::Name))) return c;
    return nullptr;
}

}  // namespace

class AgentKeyboard : public A11yFixture {
protected:
    std::unique_ptr<AppRoot> window() {
        auto root = demoWindow("1", 1180, 900);
        openDemoAgentRun(*store);
        settle();
        return root;
    }
    // Presses Tab until `done` holds, at most `most` times.
    static bool tabUntil(const std::function<bool()>& done, int most = 40) {
        for (int i = 0; i < most && !done(); ++i) key(Qt::Key_Tab);
        return done();
    }
};

// Tab walks the run's steps that unfold and the card's two buttons, each
// told to the reader as the focused button; Return unfolds a step, whose
// diff is then read, and "Посмотреть изменения" opens the changes sheet.
TEST_F(AgentKeyboard, StepsAndTheCardAreReadAndPressedByKeys) {
    auto root = window();
    auto* t = root->findChild<Transcript*>();
    ASSERT_TRUE(t);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(t->viewport());
    ASSERT_TRUE(list);
    ASSERT_TRUE(settleUntil([&] {
        t->settle();
        return childNamed(list, [](const QString& n) { return n == QStringLiteral("Посмотреть изменения"); });
    })) << "the card's buttons are not in the reader's tree";
    QAccessibleInterface* accept = childNamed(list, [](const QString& n) { return n == QStringLiteral("Принять"); });
    ASSERT_TRUE(accept);
    EXPECT_EQ(accept->role(), QAccessible::Button);
    // The card's text is read too: the proposed message.
    EXPECT_TRUE(childNamed(list, [](const QString& n) { return n.startsWith(DemoAgentRun::proposal().message); }));

    // The run is folded to its last steps; the reader hears the button that
    // brings the rest.
    const QString more = QStringLiteral("Ещё 5 шагов");
    ASSERT_TRUE(childNamed(list, [&](const QString& n) { return n == more; }));

    // By keys: Tab from the transcript's first button to it; every stop on
    // the way is a button the reader is told of.
    t->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(t->hasFocus());
    const auto tabTo = [&](const std::function<bool(const QString&)>& match) {
        return tabUntil([&] {
            QAccessibleInterface* f = list->focusChild();
            if (f) EXPECT_EQ(f->role(), QAccessible::Button) << f->text(QAccessible::Name).toStdString();
            return match(focusedName(list));
        });
    };
    ASSERT_TRUE(tabTo([&](const QString& n) { return n == more; }));
    EXPECT_TRUE(t->focusRingShown());
    EXPECT_TRUE(list->focusChild()->state().focused);
    key(Qt::Key_Return);
    t->settle();
    // The keyboard stays where the button was, on the first step it brought.
    EXPECT_TRUE(t->focusRingShown());
    EXPECT_TRUE(focusedName(list).startsWith(QStringLiteral("Смотрит файлы"))) << focusedName(list).toStdString();

    // A step that changed a file reads as its verb, path and counts.
    QAccessibleInterface* edit = childNamed(list, [](const QString& n) { return n.startsWith(QStringLiteral("Правит")); });
    ASSERT_TRUE(edit) << "the step that changed a file is not in the reader's tree";
    EXPECT_EQ(edit->role(), QAccessible::Button);
    EXPECT_TRUE(edit->text(QAccessible::Name).contains(QStringLiteral("src/greet.ts")));
    const QString stepName = edit->text(QAccessible::Name);
    ASSERT_TRUE(tabTo([&](const QString& n) { return n == stepName; }))
        << "Tab never reached the step " << stepName.toStdString();
    EXPECT_TRUE(t->grab().save(shotPath("a11y-agent-step-focused")));
    key(Qt::Key_Return);
    t->settle();
    // The open step's diff is read as text.
    ASSERT_TRUE(settleUntil([&] {
        t->settle();
        return childNamed(list, [](const QString& n) { return n.contains(QStringLiteral("+export function greet(name: string)")); });
    })) << "the unfolded diff is not readable";
    QAccessibleInterface* diff =
        childNamed(list, [](const QString& n) { return n.contains(QStringLiteral("+export function greet(name: string)")); });
    EXPECT_EQ(diff->role(), QAccessible::StaticText);

    // On to the card's second button, past the diff's text, and press it:
    // the opened diff pushed the card below the view, and Tab brings it in.
    ASSERT_TRUE(tabUntil([&] { return focusedName(list) == QStringLiteral("Посмотреть изменения"); }))
        << "Tab never reached the card's button; last: " << focusedName(list).toStdString();
    EXPECT_TRUE(t->focusRingShown()) << "the card's button has the focus but is off screen";
    key(Qt::Key_Return);
    EXPECT_TRUE(store->workspace().showChanges());
}

// In the changes sheet the files are a list a reader reads and the keyboard
// walks: the first Tab into it lands on the first file, Return opens it and
// the reader is given the diff's lines.
TEST_F(AgentKeyboard, ChangedFilesAreReadAndOpenedByKeys) {
    auto root = window();
    store->workspace().setShowChanges(true);
    settle();
    auto* files = root->findChild<ChangesList*>();
    ASSERT_TRUE(files);
    ASSERT_TRUE(settleUntil([&] { return files->count() == DemoAgentRun::changes().size(); }));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(files);
    ASSERT_EQ(list->childCount(), DemoAgentRun::changes().size());
    for (int i = 0; i < list->childCount(); ++i) {
        EXPECT_EQ(list->child(i)->role(), QAccessible::ListItem);
        EXPECT_TRUE(list->child(i)->text(QAccessible::Name).startsWith(DemoAgentRun::changes()[i].path));
        EXPECT_TRUE(list->child(i)->state().collapsed);
    }
    // The sheet gave its first control the focus; Tab goes on to the files.
    ASSERT_TRUE(QApplication::focusWidget());
    ASSERT_TRUE(tabUntil([&] { return files->hasFocus(); }, 20));
    EXPECT_EQ(list->focusChild(), list->child(0)) << "the first Tab into the files lands on no file";
    key(Qt::Key_Return);
    EXPECT_TRUE(files->isOpen(DemoAgentRun::changes()[0].path));
    EXPECT_TRUE(list->child(0)->state().expanded);
    EXPECT_TRUE(list->child(0)->text(QAccessible::Description).contains(QStringLiteral("\n+")))
        << list->child(0)->text(QAccessible::Description).toStdString();
    key(Qt::Key_Down);
    EXPECT_EQ(list->focusChild(), list->child(1));
}

// The repository picker's rows are a list of named items, the keyboard lands
// on one at the first Tab, and a failure to list them is an alert.
TEST_F(AgentKeyboard, PickerRowsAreReadAndReachedByKeys) {
    auto root = window();
    store->workspace().setShowPicker(true);
    settle();
    auto* picker = root->findChild<RepoPicker*>();
    ASSERT_TRUE(picker);
    PickerList* rows = nullptr;
    QString failure;
    ASSERT_TRUE(settleUntil([&] {
        for (auto* l : picker->findChildren<PickerList*>())
            if (l->isVisible() && !l->rows().isEmpty()) rows = l;
        failure = picker->statusText();
        return rows || !failure.isEmpty();
    })) << "the picker showed neither rows nor a failure";
    if (!rows) {
        // Nothing to list: the failure is what the reader is told.
        bool alert = false;
        for (QWidget* w : picker->findChildren<QWidget*>()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            if (w->isVisible() && a && a->role() == QAccessible::AlertMessage && a->text(QAccessible::Name) == failure)
                alert = true;
        }
        EXPECT_TRUE(alert) << "the picker's failure is no alert: " << failure.toStdString();
        return;
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_EQ(list->childCount(), rows->rows().size());
    for (int i = 0; i < list->childCount(); ++i) {
        EXPECT_EQ(list->child(i)->role(), QAccessible::ListItem);
        EXPECT_TRUE(list->child(i)->text(QAccessible::Name).startsWith(rows->rows()[i].title));
        EXPECT_EQ(list->child(i)->state().checked, rows->rows()[i].checked);
    }
    ASSERT_TRUE(tabUntil([&] { return rows->hasFocus(); }, 20));
    ASSERT_TRUE(list->focusChild()) << "the first Tab into the rows lands on no row";
    EXPECT_TRUE(list->focusChild()->state().focused);
}
