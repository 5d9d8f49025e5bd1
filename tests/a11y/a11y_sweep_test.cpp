// What a screen reader and a keyboard user meet on every screen: each widget
// that takes Tab focus has a role other than a plain panel and a name; the
// pop-up menus work from the keyboard alone. Read offscreen through
// QAccessible::queryAccessibleInterface, so no accessibility bus is needed.
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <functional>

#include "chat/mode_chip.h"
#include "chat/model_chip.h"
#include "design/menu_button.h"
#include "engine/demo_agent_run.h"
#include "design/btn.h"
#include "design/capsule_button.h"
#include "design/pill.h"
#include "design/t_switch.h"
#include "library/library_page.h"
#include "library/studio_view.h"
#include "support/real_input.h"
#include "a11y_fixture.h"
#include "painted_texts.h"
#include "engine/workspace.h"
#include "design/menu_layer.h"
#include "design/menu_row.h"
#include "design/menus.h"
#include "design/toast_layer.h"
#include "shell/account_menu.h"
#include "shell/shell_fixture.h"
#include "window/app_root.h"
#include "window/app_shell.h"

using namespace tavlen;

namespace {

// One screen of the sweep: how to reach it from a fresh demo window. A page
// joins the sweep with one line here.
struct Screen {
    const char* name;
    const char* demo;  // "1" signed in, "login" signed out
    int width;
    std::function<void(Store&)> enter;
    // Then, in the shown window, what a keyboard user presses to reach it.
    std::function<void(AppRoot&)> keys = {};
};

const Screen kScreens[] = {
    {"sign-in", "login", 1180, [](Store&) {}},
    {"sign-in-narrow", "login", 400, [](Store&) {}},
    {"new-chat", "1", 1180, [](Store&) {}},
    {"new-chat-narrow", "1", 640, [](Store&) {}},
    {"chat", "1", 1180, [](Store& s) { s.openChat(s.chats().first().id); }},
    {"chat-narrow", "1", 400, [](Store& s) { s.openChat(s.chats().first().id); }},
    {"chat-error", "1", 900,
     [](Store& s) {
         s.openChat(s.chats().first().id);
         s.setError(QStringLiteral("Недостаточно токенов. Пополните баланс."));
     }},
    {"top-up-sheet", "1", 1180, [](Store& s) { s.setShowTopUp(true); }},
    {"key-switching", "1", 1180, [](Store& s) { s.beginChange(Store::Leaving::switchKey); }},
    {"signing-out", "1", 400, [](Store& s) { s.beginChange(Store::Leaving::signOut); }},
    {"key-switch-failed", "1", 900,
     [](Store& s) {
         const quint64 change = s.beginChange(Store::Leaving::switchKey);
         // The next account is read from the service double, which knows none.
         qunsetenv("TAVLEN_DEMO");
         QCoro::waitFor(s.startNext(change));
     }},
    {"rail", "1", 1180,
     [](Store& s) {
         s.setSidebarOpen(false);
         Paths::prefs().remove("sidebarOpen");  // the next screens start with the sidebar open
     }},
    {"help-panel", "1", 1180, [](Store& s) { s.setShowHelp(true); }},
    {"menu-sheet", "1", 640, [](Store& s) { s.setShowMenu(true); }},
    {"library", "1", 1180, [](Store& s) { s.go(Page::library); }},
    {"library-narrow", "1", 400, [](Store& s) { s.go(Page::library); }},
    {"studio", "1", 1180, [](Store& s) { s.setShowStudio(true); }},
    {"extensions", "1", 1180, [](Store& s) { s.go(Page::extensions); }},
    {"extensions-connectors", "1", 900, [](Store& s) { s.go(Page::extensions, "connectors"); }},
    {"extensions-skills", "1", 400, [](Store& s) { s.go(Page::extensions, "skills"); }},
    {"history", "1", 1180, [](Store& s) { s.go(Page::history); }},
    {"connect", "1", 1180, [](Store& s) { s.go(Page::connect); }},
    {"models", "1", 1180, [](Store& s) { s.go(Page::models); }},
    {"settings", "1", 1180, [](Store& s) { s.go(Page::settings); }},
    {"settings-providers", "1", 1180, [](Store& s) { s.go(Page::settings, "providers"); }},
    {"settings-security", "1", 900, [](Store& s) { s.go(Page::settings, "security"); }},
    {"settings-data", "1", 1180, [](Store& s) { s.go(Page::settings, QStringLiteral("data")); }},
    {"agent-run", "1", 1180, [](Store& s) { openDemoAgentRun(s); }},
    {"agent-changes", "1", 1180, [](Store& s) { openDemoAgentRun(s), s.workspace().setShowChanges(true); }},
    {"agent-picker", "1", 900, [](Store& s) { openDemoAgentRun(s), s.workspace().setShowPicker(true); }},
    {"overview", "1", 1180, [](Store& s) { s.go(Page::overview); }},
    {"merge", "1", 1180, [](Store& s) { s.go(Page::merge); }},
    {"faq", "1", 1180, [](Store& s) { s.go(Page::faq); }},
    {"help-conversation", "1", 400, [](Store& s) { s.setShowHelp(true); }},
    {"import-sheet", "1", 1180, [](Store& s) { s.setShowImport(true); }},
    {"studio-from-library", "1", 1180, [](Store& s) { s.go(Page::library); },
     [](AppRoot& root) {
         for (auto* page : root.findChildren<LibraryPage*>()) {
             if (!page->isVisible()) continue;
             page->studioButton()->setFocus(Qt::TabFocusReason);
             RealInput::key(page->studioButton(), Qt::Key_Space);
         }
         EXPECT_TRUE(root.findChild<StudioView*>()) << "the studio did not open";
     }},
};

// Roles that say nothing about what a control does.
bool panelRole(QAccessible::Role r) {
    return r == QAccessible::NoRole || r == QAccessible::Client || r == QAccessible::Pane ||
           r == QAccessible::Grouping || r == QAccessible::Window;
}

// Every shown, enabled widget under `root` that Tab can reach, with what is
// wrong with it for a screen reader.
QStringList unreadable(QWidget* root) {
    QStringList bad;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        const QString what = QString::fromLatin1(w->metaObject()->className()) + " in " +
                             QString::fromLatin1(w->parentWidget()->metaObject()->className());
        if (!a) {
            bad << what + ": no interface";
            continue;
        }
        if (panelRole(a->role())) bad << what + QString(": role %1").arg(int(a->role()));
        if (a->text(QAccessible::Name).trimmed().isEmpty()) bad << what + ": no name";
    }
    return bad;
}

// Every widget on screen under `root` that a reader would find nameless or
// could not name the kind of: an alert without its text, a grip (which the
// desktop's bus only knows as "unknown").
QStringList misleading(QWidget* root) {
    QStringList bad;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a) continue;
        const QString what = QString::fromLatin1(w->metaObject()->className());
        if (a->role() == QAccessible::AlertMessage && a->text(QAccessible::Name).trimmed().isEmpty())
            bad << what + ": an alert without a name";
        if (a->role() == QAccessible::Grip) bad << what + ": a grip";
    }
    return bad;
}

}  // namespace

class A11ySweep : public A11yFixture {
protected:
    // A demo window at `width`, shown and active, on the screen `s`.
    std::unique_ptr<AppRoot> open(const Screen& s) {
        store = std::make_unique<Store>();
        auto root = demoWindow(s.demo, s.width);
        s.enter(*store);
        if (s.keys) {
            settle();
            s.keys(*root);
        }
        loaded(*root);
        return root;
    }
};

TEST_F(A11ySweep, EveryFocusableWidgetHasARoleAndAName) {
    for (const Screen& s : kScreens) {
        auto root = open(s);
        const QStringList bad = unreadable(root.get());
        EXPECT_TRUE(bad.isEmpty()) << s.name << ":\n  " << bad.join("\n  ").toStdString();
    }
}

// Every text a sighted user reads on a screen (every text painted, cut texts
// up to the cut) a screen reader finds somewhere in the window's tree: as a
// name, a description, a value or a text.
TEST_F(A11ySweep, WhatIsPaintedIsReadable) {
    for (const Screen& s : kScreens) {
        if (qEnvironmentVariableIsSet("ONLY") && qEnvironmentVariable("ONLY") != s.name) continue;
        auto root = open(s);
        // As tall as the window opens, then tall enough to show the pages'
        // lower parts too.
        for (int height : {780, 2400}) {
            root->resize(s.width, height);
            settle();
            const QStringList unread = a11ytest::unreadTexts(root.get());
            EXPECT_TRUE(unread.isEmpty()) << s.name << " at " << height << ": " << unread.size()
                                          << " texts a reader cannot find:\n  " << unread.join("\n  ").toStdString();
        }
    }
}

// The keyboard's ring shows on every control, the ones filled with the text
// colour too: a picture of the control focused and not differs all round its
// edge, in both themes.
TEST_F(A11ySweep, TheFocusRingShowsOnFilledControls) {
    struct Case {
        const char* name;
        std::function<void(Store&)> enter;
        std::function<bool(ShellButton*)> isIt;
    };
    const Case cases[] = {
        {"top-up", [](Store&) {}, [](ShellButton* b) { return b->accessibleName() == "Пополнить"; }},
        {"selected-tab", [](Store& s) { s.go(Page::settings); },
         [](ShellButton* b) {
             auto* p = qobject_cast<Pill*>(b);
             return p && p->active();
         }},
        {"switch-on", [](Store& s) { s.go(Page::extensions, "skills"); },
         [](ShellButton* b) {
             auto* sw = qobject_cast<TSwitch*>(b);
             return sw && sw->isOn() && (sw->focusPolicy() & Qt::TabFocus);
         }},
        {"primary", [](Store& s) { s.setShowTopUp(true); },
         [](ShellButton* b) {
             auto* btn = qobject_cast<Btn*>(b);
             return btn && btn->kind() == BtnKind::primary && btn->isEnabled();
         }},
    };
    for (const char* theme : {"light", "dark"}) {
        setTheme(theme);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + theme);
            auto root = open({c.name, "1", 1180, c.enter});
            ShellButton* control = nullptr;
            for (ShellButton* b : root->findChildren<ShellButton*>())
                if (b->isVisible() && c.isIt(b)) control = b;
            ASSERT_TRUE(control);
            // The last press was a key, so the focus is the keyboard's.
            QTest::keyClick(root.get(), Qt::Key_Shift);
            control->clearFocus();
            settle();
            const QImage plain = control->grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            settle();
            ASSERT_TRUE(control->focusRingShown()) << control->accessibleName().toStdString();
            const QImage ringed = control->grab().toImage();
            EXPECT_TRUE(ringed.save(shotPath(QString("a11y-ring-%1-%2").arg(c.name, theme))));
            // Pixels within four of the edge that changed markedly.
            int changed = 0;
            const int w = plain.width(), h = plain.height();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (std::min({x, y, w - 1 - x, h - 1 - y}) > 4) continue;
                    const QColor a = plain.pixelColor(x, y), b = ringed.pixelColor(x, y);
                    if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) >
                        120)
                        ++changed;
                }
            const int perimeter = 2 * (control->width() + control->height());
            EXPECT_GT(changed, perimeter / 2) << "the ring changes " << changed << " pixels along an edge of "
                                              << perimeter;
        }
    }
}

// No screen shows a part of itself as a window of its own, not even for a
// moment while it is built: the program's window stays the active one and
// the only one on screen.
TEST_F(A11ySweep, NoScreenOpensAWindowOfItsOwn) {
    for (const Screen& s : kScreens) {
        int shown = 0;
        QString which;
        struct Watch : QObject {
            int* shown;
            QString* which;
            bool eventFilter(QObject* o, QEvent* e) override {
                auto* w = qobject_cast<QWidget*>(o);
                if (e->type() == QEvent::Show && w && w->isWindow() && !qobject_cast<AppRoot*>(w) &&
                    w->windowType() != Qt::ToolTip) {
                    ++*shown;
                    *which = QString::fromLatin1(typeid(*w).name());
                }
                return false;
            }
        } watch;
        watch.shown = &shown;
        watch.which = &which;
        qApp->installEventFilter(&watch);
        auto root = open(s);
        qApp->removeEventFilter(&watch);
        EXPECT_EQ(shown, 0) << s.name << ": " << which.toStdString() << " showed as a window";
        EXPECT_EQ(QApplication::activeWindow(), root.get()) << s.name << ": the window lost the activation";
    }
}

// What shows over the pages (a notice, the panel's edge) is named and of a
// kind a reader knows; an overlay with nothing to show is not on screen.
TEST_F(A11ySweep, NothingOnScreenIsNamelessOrOfAnUnknownKind) {
    for (const Screen& s : kScreens) {
        auto root = open(s);
        const QStringList bad = misleading(root.get());
        EXPECT_TRUE(bad.isEmpty()) << s.name << ":\n  " << bad.join("\n  ").toStdString();
    }
}

// A notice is an alert named by its text while its card shows, and leaves
// the screen (and the reader's view) when it has gone.
TEST_F(A11ySweep, ANoticeIsANamedAlertWhileItShows) {
    auto root = open(kScreens[4]);
    auto* layer = root->findChild<ToastLayer*>();
    ASSERT_TRUE(layer);
    EXPECT_FALSE(layer->isVisible());
    store->notify(QStringLiteral("Сохранено"), QStringLiteral("в Библиотеке"), true);
    settle();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(layer);
    ASSERT_TRUE(a);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(a->role(), QAccessible::AlertMessage);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Сохранено\nв Библиотеке"));
    EXPECT_FALSE(a->state().invisible);
    EXPECT_TRUE(misleading(root.get()).isEmpty());
    store->setToast(std::nullopt);
    settle();
    QTest::qWait(50);
    settle();
    EXPECT_EQ(layer->cardsOnScreen(), 0);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_TRUE(a->state().invisible);
    EXPECT_TRUE(a->text(QAccessible::Name).isEmpty());
    // The next notice comes back on screen with its own name.
    store->notify(QStringLiteral("Скопировано"), std::nullopt, true);
    settle();
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Скопировано"));
}

// Each kind of pop-up menu, from the keyboard alone: Space opens it and the
// card takes the focus, Down highlights the first row, Return picks it, and
// the focus goes back to the button.
TEST_F(A11ySweep, MenusWorkFromTheKeyboard) {
    struct Case {
        const char* name;
        std::function<bool(MenuButton*)> isIt;
        std::function<bool(Store&)> picked;
    };
    const Case cases[] = {
        {"mode", [](MenuButton* b) { return bool(qobject_cast<ModeChip*>(b->parentWidget())); },
         [](Store& s) { return s.mode() == ChatModes::all().first(); }},
        {"model", [](MenuButton* b) { return bool(qobject_cast<ModelChip*>(b->parentWidget())); },
         [](Store&) { return true; }},
        {"account", [](MenuButton* b) { return bool(qobject_cast<AccountMenu*>(b->parentWidget())); },
         [](Store& s) { return s.page() == Page::overview; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = open(kScreens[2]);
        MenuButton* button = nullptr;
        for (MenuButton* b : root->findChildren<MenuButton*>())
            if (b->isVisible() && c.isIt(b)) button = b;
        ASSERT_TRUE(button);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        EXPECT_EQ(a->role(), QAccessible::ButtonMenu);
        EXPECT_FALSE(a->state().expanded);
        button->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(button->focusRingShown());
        key(Qt::Key_Space);
        ASSERT_TRUE(root->menus().current());
        EXPECT_TRUE(a->state().expanded);
        auto* layer = root->findChild<MenuLayer*>();
        ASSERT_TRUE(layer && layer->card());
        EXPECT_TRUE(layer->card()->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == layer->card());
        key(Qt::Key_Down);
        auto* row = qobject_cast<MenuRow*>(QApplication::focusWidget());
        ASSERT_TRUE(row);
        QAccessibleInterface* ra = QAccessible::queryAccessibleInterface(row);
        EXPECT_EQ(ra->role(), QAccessible::MenuItem);
        EXPECT_EQ(ra->text(QAccessible::Name), row->title());
        // Tab stays inside the card, and End and Home reach its ends.
        for (int i = 0; i < 30; ++i) key(Qt::Key_Tab);
        EXPECT_TRUE(layer->card()->isAncestorOf(QApplication::focusWidget()));
        key(Qt::Key_End);
        key(Qt::Key_Home);
        EXPECT_EQ(QApplication::focusWidget(), row);
        key(Qt::Key_Return);
        settle();
        EXPECT_FALSE(root->menus().current());
        EXPECT_TRUE(c.picked(*store));
        if (std::string(c.name) != "account") EXPECT_EQ(QApplication::focusWidget(), button);
    }
}

// The model menu shows which model is chosen, and Escape closes a menu
// without a choice, giving the focus back.
TEST_F(A11ySweep, MenuStatesAndEscape) {
    auto root = open(kScreens[2]);
    MenuButton* button = nullptr;
    for (MenuButton* b : root->findChildren<MenuButton*>())
        if (b->isVisible() && qobject_cast<ModeChip*>(b->parentWidget())) button = b;
    ASSERT_TRUE(button);
    const ChatMode before = store->mode();
    button->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_TRUE(root->menus().current());
    int checked = 0;
    for (MenuRow* r : root->findChild<MenuLayer*>()->card()->findChildren<MenuRow*>()) {
        const QAccessible::State st = QAccessible::queryAccessibleInterface(r)->state();
        if (st.checked) {
            ++checked;
            EXPECT_EQ(r->title(), ModeChip::look(before).label);
        }
    }
    EXPECT_EQ(checked, 1);
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_FALSE(root->menus().current());
    EXPECT_EQ(store->mode(), before);
    EXPECT_EQ(QApplication::focusWidget(), button);
}
