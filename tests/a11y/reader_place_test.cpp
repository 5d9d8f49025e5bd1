// What a reader gets of sheets and tabs: every sheet is a dialog named by
// the title it shows, and a tab chosen by keys keeps the focus on its pill.
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "a11y_fixture.h"
#include "chat/bottom_composer.h"
#include "chat/chat_view.h"
#include "chat/composer_field.h"
#include "chat/new_chat_screen.h"
#include "support/real_input.h"
#include "support/focus_heard.h"

using namespace tavlen;

namespace {

// The dialogs on screen and the headings shown inside each.
struct Shown {
    // A borrowed pointer: the window under test owns the widget, so an entry is good only while
    // that sheet exists.
    QWidget* dialog;
    QString name;
    QStringList headings;
};

// Walks the visible widgets below root and keeps those whose accessible role is Dialog. The root
// itself is not examined, and a widget without an accessible interface is skipped. The order is
// that of findChildren.
QList<Shown> dialogsOn(QWidget* root) {
    QList<Shown> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->role() != QAccessible::Dialog) continue;
        Shown s{w, a->text(QAccessible::Name), {}};
        // Headings are gathered at any depth, so one inside a nested dialog would count for the
        // outer dialog as well.
        for (QWidget* in : w->findChildren<QWidget*>()) {
            QAccessibleInterface* h = in->isVisible() ? QAccessible::queryAccessibleInterface(in) : nullptr;
            if (h && h->role() == QAccessible::Heading) s.headings << h->text(QAccessible::Name);
        }
        out << s;
    }
    return out;
}

}  // namespace

class ReaderPlace : public A11yFixture {};

TEST_F(ReaderPlace, EverySheetIsADialogNamedByItsTitle) {
    auto root = demoWindow("1", 1180, 900);
    openDemoAgentRun(*store);
    settle();
    struct Sheet {
        const char* what;
        std::function<void()> open;
    };
    Workspace& ws = store->workspace();
    const Sheet sheets[] = {
        {"the changes", [&] { ws.setShowChanges(true); }},
        {"the repository picker", [&] { ws.setShowPicker(true); }},
        {"the top-up", [&] { store->setShowTopUp(true); }},
        {"the import", [&] { store->setShowImport(true); }},
    };
    // The sheets share one window and one store, so each has to be closed again before the next
    // one opens.
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(s.what);
        s.open();
        QList<Shown> shown;
        // The predicate also fills shown, so the checks below read the same list that ended the
        // wait.
        ASSERT_TRUE(settleUntil([&] {
            shown = dialogsOn(root.get());
            return !shown.isEmpty();
        })) << "no dialog showed";
        ASSERT_EQ(shown.size(), 1);
        EXPECT_FALSE(shown[0].name.isEmpty()) << "a nameless dialog";
        EXPECT_TRUE(shown[0].headings.contains(shown[0].name))
            << "named " << shown[0].name.toStdString() << " but titled " << shown[0].headings.join(" | ").toStdString();
        key(Qt::Key_Escape);
        // A sheet left open would make the next round count two dialogs, so this has to stop the
        // test.
        ASSERT_TRUE(settleUntil([&] { return dialogsOn(root.get()).isEmpty(); })) << "Escape left the sheet open";
    }
}

// Space on a tab pill that is not chosen: the pills are made again with the
// new choice, and the keyboard stays on the pill it chose.
TEST_F(ReaderPlace, ATabChosenByKeysKeepsTheFocusOnItsPill) {
    const struct {
        const char* name;
        Page page;
        QAccessible::Role role;
    } cases[] = {
        {"models", Page::models, QAccessible::RadioButton},
        {"faq", Page::faq, QAccessible::PageTab},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A store per case, so the page and choice of one do not reach the next. The earlier
        // window went at the end of its round, before its store is replaced here.
        store = std::make_unique<Store>();
        auto root = demoWindow("1", 1180);
        store->go(c.page);
        settle();
        QTest::keyClick(root.get(), Qt::Key_Shift);
        // Looks at the focus afresh on each call. Null means no focus, another role, or a pill
        // already chosen; a radio button tells its choice as checked, a tab as selected.
        const auto unchosenPill = [&]() -> QAccessibleInterface* {
            QWidget* f = QApplication::focusWidget();
            QAccessibleInterface* a = f ? QAccessible::queryAccessibleInterface(f) : nullptr;
            if (!a || a->role() != c.role) return nullptr;
            const QAccessible::State s = a->state();
            return s.checked || s.selected ? nullptr : a;
        };
        // The bound of 120 presses ends the walk on a page where no such pill takes the focus; the
        // assertion after it then fails.
        for (int i = 0; i < 120 && !unchosenPill(); ++i) key(Qt::Key_Tab);
        QAccessibleInterface* pill = unchosenPill();
        ASSERT_TRUE(pill) << "Tab never reached a pill that is not chosen";
        // Copied before Space, because the pills are made again on the press and the old interface
        // must not be read afterwards.
        const QString name = pill->text(QAccessible::Name);
        // Created after the Tab walk, so the pills passed on the way there are not among what it
        // heard.
        FocusHeard heard;
        key(Qt::Key_Space);
        QWidget* f = QApplication::focusWidget();
        QAccessibleInterface* now = f ? QAccessible::queryAccessibleInterface(f) : nullptr;
        ASSERT_TRUE(now);
        EXPECT_EQ(now->text(QAccessible::Name), name);
        EXPECT_TRUE(now->state().checked || now->state().selected) << "the pill was not chosen";
        for (const FocusHeard::Told& t : heard.told())
            EXPECT_EQ(t.name, name) << "a reader was told of " << t.name.toStdString() << " on the way";
    }
}

// The first message of a new chat, sent by Return: the new-chat screen gives
// way to the conversation, and the keyboard goes on in the docked composer's
// field without passing through anything else.
TEST_F(ReaderPlace, TheFirstSendLeavesTheFocusInTheDockedComposer) {
    auto root = demoWindow("1", 1180);
    store->newChat();
    auto* view = root->findChild<ChatView*>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(settleUntil([&] { return view->showsNewChat(); }));
    ComposerField* field = nullptr;
    for (ComposerField* f : view->newChatScreen()->findChildren<ComposerField*>())
        if (f->isVisible()) field = f;
    ASSERT_TRUE(field);
    RealInput::click(field);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hello"));
    settle();
    // Starts listening once the text is typed, so the click into the first field is not counted.
    FocusHeard heard;
    key(Qt::Key_Return);
    // Both halves are needed: the new-chat screen has gone and there is a docked composer to
    // compare the focus with.
    ASSERT_TRUE(settleUntil([&] { return !view->showsNewChat() && view->bottomComposer(); }));
    QWidget* f = QApplication::focusWidget();
    ASSERT_TRUE(f);
    EXPECT_TRUE(qobject_cast<ComposerField*>(f) && view->bottomComposer()->isAncestorOf(f))
        << "the focus is on " << f->metaObject()->className();
    // Any composer field passes here, the old or the docked one; the check above settles which one
    // holds the focus at the end. A null widget fails the cast and so the check.
    for (const FocusHeard::Told& t : heard.told())
        EXPECT_TRUE(qobject_cast<ComposerField*>(t.widget.data()))
            << "the focus passed through " << t.name.toStdString();
}
