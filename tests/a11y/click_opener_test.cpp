// A layer opened by a click gives the focus back, however it is closed (by
// Escape, by its own close button, a file dialog cancelled by keys), to the
// control the click opened it from, and a reader hears nothing but that
// control on the way back; the next Tab goes on from there. While it is open
// it reads as what it is: a menu after the control (or the chat) it acts on,
// a panel, a sheet or a dialog by its own title, never after the control the
// keyboard happened to be on before the click. A click that opens no layer
// but replaces what the keyboard was on (another page, another tab) leaves
// the keyboard on what was clicked, and one that builds the window again (a
// key chosen or unlinked) on the same control built again; the next Tab goes
// on to the control after it, never to the window's first.
#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <optional>

#include "a11y_fixture.h"
#include "agent/proposal_card.h"
#include "chat/clip_button.h"
#include "chat/mode_chip.h"
#include "chat/model_chip.h"
#include "chat/new_chat_screen.h"
#include "chat/transcript.h"
#include "design/a11y.h"
#include "design/confirm_layer.h"
#include "design/icon_button.h"
#include "design/menu_button.h"
#include "help/help_card.h"
#include "help/help_composer.h"
#include "help/help_panel.h"
#include "import/drop_zone.h"
#include "import/import_session_sheet.h"
#include "settings/keys_card.h"
#include "shell/chats_list.h"
#include "shell/top_bar.h"
#include "shell/top_up_pill.h"
#include "window/page_view.h"
#include "support/dialog_keys.h"
#include "support/reader_heard.h"
#include "support/real_input.h"
#include "support/widget_probe.h"

using namespace tavlen;
using WidgetProbe::readAs;

namespace click_opener {

using WidgetProbe::shownIn;

// The item a painted list has the keyboard on, or nothing.
QString focusedItemOf(QWidget* w) {
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    QAccessibleInterface* item = a ? a->focusChild() : nullptr;
    return item && item != a ? item->text(QAccessible::Name) : QString();
}

// The shown widget a reader names `name`, the first of them.
QWidget* named(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && readAs(w) == name) return w;
    return nullptr;
}

// The layer the focus is in, as a reader meets it: the nearest popup menu or
// dialog around the focus (the focused widget itself included).
QAccessibleInterface* layerOfFocus() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (a && (a->role() == QAccessible::PopupMenu || a->role() == QAccessible::Dialog)) return a;
    }
    return nullptr;
}

}  // namespace click_opener

class ClickOpener : public A11yFixture {
public:
    // The table's rows are told what the fixture has.
    using A11yFixture::store;
    std::unique_ptr<AppRoot> root;
    // What a reader hears from the moment it is made; a row may make it
    // again when the layer it closes opened another on the way.
    std::optional<ReaderHeard> reader;

    void open(int width = 1180, int height = 900) { root = demoWindow("1", width, height); }
    void key(Qt::Key k) { RealInput::key(root.get(), k); }
    bool wait(const std::function<bool()>& done) { return settleUntil(done); }
    // Tab as a user does until the control named `name` has the focus.
    bool tabToNamed(const QString& name) {
        QTest::keyClick(root.get(), Qt::Key_Shift);
        for (int i = 0; i < 120; ++i) {
            if (readAs(QApplication::focusWidget()) == name) return true;
            key(Qt::Key_Tab);
        }
        return false;
    }
    ChatsList* chats() const { return click_opener::shownIn<ChatsList>(root.get()); }
    Transcript* transcript() const { return click_opener::shownIn<Transcript>(root.get()); }
    TopBar* bar() const { return click_opener::shownIn<TopBar>(root.get()); }
};

namespace click_opener {

// One layer: the window it opens in, the control the keyboard is on before
// the click, the click that opens it, and where Escape must leave the focus.
struct Layer {
    const char* name;
    // Opens the window the layer is opened in.
    std::function<void(ClickOpener&)> before;
    // The control Tab takes the focus to before the click.
    const char* elsewhere;
    // Clicks the opener; returns the widget that must get the focus back.
    std::function<QWidget*(ClickOpener&)> click;
    // What the open layer reads as.
    std::function<QString(ClickOpener&)> layerName;
    // What a reader hears once the focus is back: the opener, or the item
    // of it the click was on.
    std::function<QString(ClickOpener&, QWidget*)> heardBack;
    // Closes the layer as a user does; Escape when not given.
    std::function<void(ClickOpener&)> close = {};
    // The page the window is on once the focus is back.
    Page page = Page::code;
    // The click builds the window again: the control clicked as it is made
    // anew, which must have the focus in its place.
    std::function<QWidget*(ClickOpener&)> rebuilt = {};
    // The page the click opens is built as a page is the first time in a
    // run: it waits in a local event loop meanwhile (the first request of a
    // run reads the keychain in one), which fires the timers due.
    bool firstBuild = false;
};

// A click opens no layer: the focus goes nowhere while it is open.
const std::function<QString(ClickOpener&)> noLayer = {};

// A click on the control named `name` inside the layer the focus is in.
void clickInLayer(ClickOpener&, const QString& name) {
    QAccessibleInterface* layer = layerOfFocus();
    auto* w = layer ? qobject_cast<QWidget*>(layer->object()) : nullptr;
    QWidget* button = w ? named(w, name) : nullptr;
    ASSERT_TRUE(button) << "the layer has no " << name.toStdString();
    RealInput::click(button);
}

// Escape in the file dialog on screen, as a person cancels it.
void cancelDialog(ClickOpener&) {
    QFileDialog* dialog = DialogKeys::waitForDialog();
    ASSERT_TRUE(dialog) << "no file dialog shows";
    DialogKeys::cancel(dialog);
}

// The title of the file dialog on screen.
QString dialogTitle(ClickOpener&) {
    QFileDialog* dialog = DialogKeys::waitForDialog();
    return dialog ? dialog->windowTitle() : QString();
}

QString itself(ClickOpener&, QWidget* w) {
    return readAs(w);
}

// The menu of a composer chip, opened by a click on the chip's button.
template <class Chip>
Layer chipMenu(const char* name, const char* elsewhere) {
    return {name, [](ClickOpener& f) { f.open(); }, elsewhere,
            [](ClickOpener& f) -> QWidget* {
                auto* chip = shownIn<Chip>(f.root.get());
                if (!chip) return nullptr;
                RealInput::click(chip->button());
                return chip->button();
            },
            [](ClickOpener& f) { return readAs(shownIn<Chip>(f.root.get())->button()); }, itself};
}

// While it lives, the next page the window makes waits in a local event
// loop as it is made, as the first request of a run waits for the keychain.
class FirstBuild : public QObject {
public:
    explicit FirstBuild(QWidget* pages) : pages_(pages) { pages->installEventFilter(this); }
    ~FirstBuild() override {
        if (pages_) pages_->removeEventFilter(this);
    }
    bool waited() const { return waited_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == pages_ && e->type() == QEvent::ChildAdded && !waited_ &&
            static_cast<QChildEvent*>(e)->child()->isWidgetType()) {
            waited_ = true;
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        return false;
    }

private:
    QPointer<QWidget> pages_;
    bool waited_ = false;
};

// The demo's keys, on the settings page: the second one is not in use.
KeysCard* keysCard(ClickOpener& f) {
    auto* card = shownIn<KeysCard>(f.root.get());
    return card && card->rowViews().size() > 1 && card->rowViews()[1].use ? card : nullptr;
}
void onKeys(ClickOpener& f) {
    f.open();
    f.store->go(Page::settings);
    ASSERT_TRUE(f.wait([&] { return keysCard(f) != nullptr; })) << "the settings page shows no keys";
}
// A row's control, as the card has it now.
QWidget* keyUse(ClickOpener& f) {
    KeysCard* card = keysCard(f);
    return card ? card->rowViews()[1].use : nullptr;
}
QWidget* keyUnlink(ClickOpener& f) {
    KeysCard* card = keysCard(f);
    return card ? card->rowViews()[1].unlink : nullptr;
}
// Clicks `control()`; what it was, or nothing once it is gone.
QWidget* clickKey(ClickOpener& f, QWidget* (*control)(ClickOpener&)) {
    QPointer<QWidget> w = control(f);
    if (!w) return nullptr;
    RealInput::click(w);
    return w.data();
}

QList<Layer> layers() {
    // Clicks a painted item of the transcript named `item`.
    const auto clickTranscriptItem = [](ClickOpener& f, const QString& item) -> QWidget* {
        Transcript* t = f.transcript();
        if (!t) return nullptr;
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(t->viewport());
        for (int i = 0, n = list ? list->childCount() : 0; i < n; ++i)
            if (QAccessibleInterface* c = list->child(i); c && c->text(QAccessible::Name) == item) {
                RealInput::click(t->viewport(), t->viewport()->mapFromGlobal(c->rect().center()));
                return t;
            }
        return nullptr;
    };
    // The demo's agent run, with «Посмотреть изменения» on screen.
    const auto agentRun = [](ClickOpener& f) {
        f.open();
        openDemoAgentRun(*f.store);
        ASSERT_TRUE(f.wait([&] {
            Transcript* t = f.transcript();
            if (t) t->settle();
            QAccessibleInterface* list = t ? QAccessible::queryAccessibleInterface(t->viewport()) : nullptr;
            for (int i = 0, n = list ? list->childCount() : 0; i < n; ++i)
                if (QAccessibleInterface* c = list->child(i);
                    c && c->text(QAccessible::Name) == ProposalCard::viewCaption() &&
                    t->viewport()->rect().contains(t->viewport()->mapFromGlobal(c->rect().center())))
                    return true;
            return false;
        })) << "the transcript shows no " << ProposalCard::viewCaption().toStdString();
    };
    // Clicks the shown control named `name` of the window.
    const auto clickNamed = [](ClickOpener& f, const QString& name) -> QWidget* {
        QWidget* w = named(f.root.get(), name);
        if (w) RealInput::click(w);
        return w;
    };
    // The demo's window at 700 px: no side panel, the menu button in the top bar.
    const auto narrow = [](ClickOpener& f) { f.open(700); };
    const auto clickMenu = [](ClickOpener& f) -> QWidget* {
        QWidget* menu = f.bar() ? f.bar()->menuButton() : nullptr;
        if (menu) RealInput::click(menu);
        return menu;
    };
    const auto sheetName = [](ClickOpener&) { return QStringLiteral("Меню"); };
    return {
        chipMenu<ModelChip>("the model chip's menu", "Подключить GitHub"),
        chipMenu<ModeChip>("the mode chip's menu", "Расширения"),
        {"the account menu", [](ClickOpener& f) { f.open(); }, "Расширения",
         [](ClickOpener& f) -> QWidget* {
             QWidget* account = named(f.root.get(), QStringLiteral("Анна Смирнова, anna@example.com"));
             if (account) RealInput::click(account);
             return account;
         },
         [](ClickOpener&) { return QStringLiteral("Анна Смирнова, anna@example.com"); }, itself},
        {"a chat row's menu, by a right click", [](ClickOpener& f) { f.open(); }, "Подключить GitHub",
         [](ClickOpener& f) -> QWidget* {
             ChatsList* list = f.chats();
             if (!list || list->rowCount() < 3) return nullptr;
             RealInput::click(list, list->rowRect(2).center().toPoint(), Qt::RightButton);
             return list;
         },
         [](ClickOpener& f) { return f.chats()->rowTitle(2); },
         [](ClickOpener& f, QWidget*) { return f.chats()->rowTitle(2); }},
        {"the help panel", [](ClickOpener& f) { f.open(); }, "Подключить GitHub",
         [](ClickOpener& f) -> QWidget* {
             QWidget* help = f.bar() ? f.bar()->helpButton() : nullptr;
             if (help) RealInput::click(help);
             return help;
         },
         [](ClickOpener&) { return QStringLiteral("Помощь Tavlen"); }, itself},
        {"the top-up sheet", [](ClickOpener& f) { f.open(); }, "Подключить GitHub",
         [](ClickOpener& f) -> QWidget* {
             QWidget* topUp = f.bar() && f.bar()->pill() ? f.bar()->pill()->topUpButton() : nullptr;
             if (topUp) RealInput::click(topUp);
             return topUp;
         },
         [](ClickOpener&) { return QStringLiteral("Пополнить"); }, itself},
        {"the changes sheet", agentRun, "Помощь",
         [clickTranscriptItem](ClickOpener& f) { return clickTranscriptItem(f, ProposalCard::viewCaption()); },
         [](ClickOpener&) { return QStringLiteral("Изменения"); },
         [](ClickOpener&, QWidget*) { return ProposalCard::viewCaption(); }},
        {"the changes sheet, closed by its own button", agentRun, "Помощь",
         [clickTranscriptItem](ClickOpener& f) { return clickTranscriptItem(f, ProposalCard::viewCaption()); },
         [](ClickOpener&) { return QStringLiteral("Изменения"); },
         [](ClickOpener&, QWidget*) { return ProposalCard::viewCaption(); },
         [](ClickOpener& f) { clickInLayer(f, QStringLiteral("Закрыть")); }},
        {"the chat's file dialog", [](ClickOpener& f) { f.open(); }, "Подключить GitHub",
         [](ClickOpener& f) -> QWidget* {
             auto* clip = shownIn<ClipButton>(f.root.get());
             if (clip) RealInput::click(clip);
             return clip;
         },
         dialogTitle, itself, cancelDialog},
        {"the help panel's file dialog",
         [](ClickOpener& f) {
             f.open();
             f.store->setShowHelp(true);
             ASSERT_TRUE(f.wait([&] { return shownIn<HelpPanel>(f.root.get()) != nullptr; }));
         },
         "Вопрос в поддержку",
         [](ClickOpener& f) -> QWidget* {
             HelpPanel* panel = shownIn<HelpPanel>(f.root.get());
             QWidget* paperclip = panel ? panel->card()->composer()->attachButton() : nullptr;
             if (paperclip) RealInput::click(paperclip);
             return paperclip;
         },
         dialogTitle, itself, cancelDialog},
        {"the session import's file dialog",
         [](ClickOpener& f) {
             f.open();
             f.store->setShowImport(true);
             ASSERT_TRUE(f.wait([&] { return shownIn<ImportSessionSheet>(f.root.get()) != nullptr; }));
         },
         "Закрыть",
         [](ClickOpener& f) -> QWidget* {
             auto* sheet = shownIn<ImportSessionSheet>(f.root.get());
             if (sheet) RealInput::click(sheet->dropZone());
             return sheet ? sheet->dropZone() : nullptr;
         },
         dialogTitle, itself, cancelDialog},
        {"a side panel row, from the chat page", [](ClickOpener& f) { f.open(); }, "Подключить GitHub",
         [clickNamed](ClickOpener& f) { return clickNamed(f, QStringLiteral("Расширения")); }, noLayer, itself, {},
         Page::extensions},
        {"the first side panel row clicked, from the chat's composer", [](ClickOpener& f) { f.open(); },
         "Опишите задачу…", [clickNamed](ClickOpener& f) { return clickNamed(f, QStringLiteral("Расширения")); },
         noLayer, itself, {}, Page::extensions, {}, true},
        {"the first side panel row clicked, from the new chat's composer",
         [](ClickOpener& f) {
             f.open();
             f.store->newChat();
             ASSERT_TRUE(f.wait([&] { return shownIn<NewChatScreen>(f.root.get()) != nullptr; }));
         },
         "Опишите задачу…", [clickNamed](ClickOpener& f) { return clickNamed(f, QStringLiteral("Расширения")); },
         noLayer, itself, {}, Page::extensions, {}, true},
        {"the first side panel row clicked, from a library picture",
         [](ClickOpener& f) {
             f.open();
             f.store->go(Page::library);
             ASSERT_TRUE(f.wait([&] { return named(f.root.get(), QStringLiteral("Картинки")) != nullptr; }));
         },
         "Картинки", [clickNamed](ClickOpener& f) { return clickNamed(f, QStringLiteral("Расширения")); }, noLayer,
         itself, {}, Page::extensions, {}, true},
        {"a key's Use, the window built again", onKeys, "Привязать ключ",
         [](ClickOpener& f) { return clickKey(f, keyUse); }, noLayer,
         [](ClickOpener&, QWidget*) { return QString::fromUtf8("Выбрать: tv_live_b70d…4a85"); }, {}, Page::settings,
         keyUse},
        {"a key's Unlink, confirmed, the window built again", onKeys, "Привязать ключ",
         [](ClickOpener& f) { return clickKey(f, keyUnlink); },
         [](ClickOpener& f) { return f.store->ask() ? f.store->ask()->title : QString(); },
         [](ClickOpener&, QWidget*) { return QString::fromUtf8("Отвязать: tv_live_b70d…4a85"); },
         [](ClickOpener& f) {
             AskLayer* ask = shownIn<AskLayer>(f.root.get());
             ASSERT_TRUE(ask) << "no question shows";
             RealInput::click(ask->confirmButton());
         },
         Page::settings, keyUnlink},
        // The narrow window's menu sheet is a layer like the others; a row
        // chosen in it leaves the keyboard on the menu button, the page it
        // opened (or the help panel it opened and closed) or not.
        {"the menu sheet at 700 px, from the chat's composer", narrow, "Опишите задачу…", clickMenu, sheetName,
         itself},
        {"the menu sheet at 700 px, closed by its own button", narrow, "Опишите задачу…", clickMenu, sheetName,
         itself, [](ClickOpener& f) { clickInLayer(f, QStringLiteral("Закрыть")); }},
        {"a page chosen in the menu sheet at 700 px", narrow, "Опишите задачу…", clickMenu, sheetName, itself,
         [](ClickOpener& f) { clickInLayer(f, QStringLiteral("Расширения")); }, Page::extensions},
        {"the help panel opened from the menu sheet at 700 px", narrow, "Опишите задачу…", clickMenu, sheetName,
         itself,
         [](ClickOpener& f) {
             clickInLayer(f, QStringLiteral("Помощь"));
             if (::testing::Test::HasFatalFailure()) return;
             ASSERT_TRUE(f.wait([] {
                 QAccessibleInterface* layer = layerOfFocus();
                 return layer && layer->text(QAccessible::Name) == QStringLiteral("Помощь Tavlen");
             })) << "the help panel took no focus; it is on " << readAs(QApplication::focusWidget()).toStdString();
             f.reader.emplace();
             f.key(Qt::Key_Escape);
         }},
        {"a page tab, from the tab before",
         [](ClickOpener& f) {
             f.open();
             f.store->go(Page::settings);
             ASSERT_TRUE(f.wait([&] { return named(f.root.get(), QStringLiteral("Безопасность")) != nullptr; }));
         },
         "Привязать ключ",
         [clickNamed](ClickOpener& f) { return clickNamed(f, QStringLiteral("Безопасность")); }, noLayer, itself, {},
         Page::settings},
    };
}

}  // namespace click_opener

class ClickOpenerTable : public ClickOpener, public ::testing::WithParamInterface<int> {};

TEST_P(ClickOpenerTable, EscapeGivesTheFocusBackToWhatTheClickOpenedItFrom) {
    const click_opener::Layer l = click_opener::layers().at(GetParam());
    SCOPED_TRACE(l.name);
    l.before(*this);
    if (HasFatalFailure()) return;
    const QString elsewhere = QString::fromUtf8(l.elsewhere);
    ASSERT_TRUE(tabToNamed(elsewhere)) << "Tab never reached " << l.elsewhere;
    QPointer<QWidget> had = QApplication::focusWidget();

    // A click that opens no layer is heard from the click on.
    if (!l.layerName) reader.emplace();
    std::optional<click_opener::FirstBuild> first;
    if (l.firstBuild) first.emplace(click_opener::shownIn<PageView>(root.get()));
    QPointer<QWidget> opener = l.click(*this);
    ASSERT_TRUE(opener || l.rebuilt) << "nothing to click";
    if (first) EXPECT_TRUE(first->waited()) << "the click made no page";
    first.reset();
    // The layer the click opened, which the focus must have left.
    QPointer<QObject> opened;
    if (l.layerName) {
        QAccessibleInterface* layer = nullptr;
        ASSERT_TRUE(wait([&] {
            layer = click_opener::layerOfFocus();
            return layer != nullptr;
        })) << "the layer took no focus; it is on " << readAs(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(layer->text(QAccessible::Name).toStdString(), l.layerName(*this).toStdString())
            << "the layer reads as " << layer->text(QAccessible::Name).toStdString();
        opened = layer->object();
        reader.emplace();
        if (l.close)
            l.close(*this);
        else
            key(Qt::Key_Escape);
        if (HasFatalFailure()) return;
    }
    // Where the focus must be: the opener, or the control clicked as the
    // window built again has it.
    const auto target = [&]() -> QWidget* { return l.rebuilt ? l.rebuilt(*this) : opener.data(); };
    const QString back = l.heardBack(*this, opener);
    ASSERT_FALSE(back.isEmpty());
    const bool landed = wait([&] {
        QAccessibleInterface* layer = click_opener::layerOfFocus();
        return target() && QApplication::focusWidget() == target() && (!layer || layer->object() != opened) &&
               reader->last() == back;
    });
    EXPECT_TRUE(landed) << "the focus is on " << readAs(QApplication::focusWidget()).toStdString()
                        << (QApplication::focusWidget() == had.data() ? " (which had it before the click)" : "")
                        << "; the reader heard " << reader->story().toStdString();
    QPointer<QWidget> to = target();
    ASSERT_TRUE(to);
    for (const ReaderHeard::Told& t : reader->told()) {
        // The opener itself, or the painted list inside it that tells of its
        // item.
        if (!l.rebuilt) {
            EXPECT_TRUE(t.widget && (t.widget == to || to->isAncestorOf(t.widget)))
                << "a reader was told of another control: " << reader->story().toStdString();
            EXPECT_FALSE(t.said().isEmpty())
                << "a reader was told of a control about to go: " << reader->story().toStdString();
        } else {
            // The demo answers at once, so the window is built again within
            // the click, and the button a question gave the focus back to
            // goes with the old window as it gets it; the new window never
            // reads as a nameless control.
            EXPECT_TRUE(*t.gone || !t.name.isEmpty())
                << "a reader was told of a nameless control: " << reader->story().toStdString();
        }
    }
    EXPECT_EQ(store->page(), l.page);
    if (!landed) return;
    // The keyboard's item shows, and the next Tab goes on from it: to the
    // control after it on the screen where it replaced what the keyboard was
    // on, and Tab and Shift+Tab come back to it.
    const QRect item = WidgetProbe::focusItemInWindow(to);
    EXPECT_TRUE(WidgetProbe::shownInWindow(to).contains(item))
        << "the keyboard's item is not on screen: " << item.x() << "," << item.y() << " " << item.width() << "x"
        << item.height();
    const QList<QWidget*> order = A11y::screenOrder(root.get());
    const qsizetype at = order.indexOf(to.data());
    QPointer<QWidget> after = at >= 0 && at + 1 < order.size() ? order[at + 1] : nullptr;
    key(Qt::Key_Tab);
    if (!l.layerName) {
        ASSERT_TRUE(after) << "nothing follows " << readAs(to).toStdString() << " on the screen";
        EXPECT_EQ(QApplication::focusWidget(), after.data())
            << "Tab led to " << readAs(QApplication::focusWidget()).toStdString() << ", not to "
            << readAs(after).toStdString();
    }
    key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), to.data())
        << "Tab and Shift+Tab led to " << readAs(QApplication::focusWidget()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layers, ClickOpenerTable, ::testing::Range(0, int(click_opener::layers().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                             QString n = QString::fromUtf8(click_opener::layers().at(i.param).name);
                             n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
                             return n.toStdString();
                         });
