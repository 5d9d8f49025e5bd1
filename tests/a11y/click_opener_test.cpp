// A layer opened by a click gives the focus back, however it is closed (by
// Escape, by its own close button, a file dialog cancelled by keys), to the
// control the click opened it from, and a reader hears nothing but that
// control on the way back; the next Tab goes on from there. While it is open
// it reads as what it is: a menu after the control (or the chat) it acts on,
// a panel, a sheet or a dialog by its own title, never after the control the
// keyboard happened to be on before the click. A click that opens no layer
// but replaces what the keyboard was on (another page, another tab) leaves
// the keyboard on what was clicked.
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QRegularExpression>
#include <functional>
#include <optional>

#include "a11y_fixture.h"
#include "agent/proposal_card.h"
#include "chat/clip_button.h"
#include "chat/mode_chip.h"
#include "chat/model_chip.h"
#include "chat/transcript.h"
#include "design/icon_button.h"
#include "design/menu_button.h"
#include "help/help_card.h"
#include "help/help_composer.h"
#include "help/help_panel.h"
#include "import/drop_zone.h"
#include "import/import_session_sheet.h"
#include "shell/chats_list.h"
#include "shell/top_bar.h"
#include "shell/top_up_pill.h"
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
    std::optional<ReaderHeard> reader;
    if (!l.layerName) reader.emplace();
    QPointer<QWidget> opener = l.click(*this);
    ASSERT_TRUE(opener) << "nothing to click";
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
    const QString back = l.heardBack(*this, opener);
    ASSERT_FALSE(back.isEmpty());
    const bool landed = wait([&] {
        QAccessibleInterface* layer = click_opener::layerOfFocus();
        return QApplication::focusWidget() == opener.data() && (!layer || layer->object() != opened) &&
               reader->last() == back;
    });
    EXPECT_TRUE(landed) << "the focus is on " << readAs(QApplication::focusWidget()).toStdString()
                        << (QApplication::focusWidget() == had.data() ? " (which had it before the click)" : "")
                        << "; the reader heard " << reader->story().toStdString();
    ASSERT_TRUE(opener);
    for (const ReaderHeard::Told& t : reader->told()) {
        // The opener itself, or the painted list inside it that tells of its item.
        EXPECT_TRUE(t.widget && (t.widget == opener || opener->isAncestorOf(t.widget)))
            << "a reader was told of another control: " << reader->story().toStdString();
        EXPECT_FALSE(t.said().isEmpty()) << "a reader was told of a control about to go: " << reader->story().toStdString();
    }
    EXPECT_EQ(store->page(), l.page);
    if (!landed) return;
    // The keyboard's item shows, and the next Tab goes on from it: Tab and
    // Shift+Tab come back to the opener.
    const QRect item = WidgetProbe::focusItemInWindow(opener);
    EXPECT_TRUE(WidgetProbe::shownInWindow(opener).contains(item))
        << "the keyboard's item is not on screen: " << item.x() << "," << item.y() << " " << item.width() << "x"
        << item.height();
    key(Qt::Key_Tab);
    key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), opener.data())
        << "Tab and Shift+Tab led to " << readAs(QApplication::focusWidget()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layers, ClickOpenerTable, ::testing::Range(0, int(click_opener::layers().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                             QString n = QString::fromUtf8(click_opener::layers().at(i.param).name);
                             n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
                             return n.toStdString();
                         });
