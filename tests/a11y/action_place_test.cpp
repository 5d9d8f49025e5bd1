// Where the keyboard is after an action, and what a running reader was told
// on the way: a confirmation cancelled by Escape, a sheet closed by Escape, a
// chat renamed or deleted from its row's menu, hidden steps brought in, a
// settings list built again after its request, a key unlinked by keys or one
// chosen or linked by a click (each builds the whole window again), also when
// the user went on to another control while a link's request ran (a layer
// opened and typed in included: the window built again under the same
// account keeps the keyboard and the words in it), another account's key
// chosen while the user tries to go on (the sign of the change keeps the
// keyboard, and nothing of the account left comes over), a page picked by
// keys in the narrow window's menu sheet. The focus
// lands on the
// control the user acted from (or its neighbour when that one is gone), the
// reader's last word is that control or item, it never hears of a control
// without a name or one about to go, and a page that brought nothing in
// stays where it was scrolled.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScrollBar>

#include "agent/proposal_card.h"
#include "chat/composer_field.h"
#include "chat/transcript.h"
#include "design/confirm_layer.h"
#include "design/menu_row.h"
#include "design/sheet_layer.h"
#include "design/t_field.h"
#include "engine/demo_agent_run.h"
#include "engine/workspace.h"
#include "help/help_card.h"
#include "help/help_composer.h"
#include "help/help_panel.h"
#include "settings/data_card.h"
#include "settings/keys_card.h"
#include "settings/sessions_card.h"
#include "settings/settings_fixture.h"
#include "design/icon_button.h"
#include "shell/chats_list.h"
#include "shell/menu_sheet.h"
#include "shell/top_bar.h"
#include "shell/top_up_pill.h"
#include "shell/top_up_sheet.h"
#include "support/reader_heard.h"
#include "support/real_input.h"
#include "support/widget_probe.h"
#include "window/app_shell.h"
#include "window/page_view.h"

using namespace tavlen;

namespace action_place {

using WidgetProbe::inView;
using WidgetProbe::shownIn;
const auto nameOf = WidgetProbe::readAs;

// The item a painted list (or a transcript's viewport) has the focus on.
QString focusedItemOf(QWidget* w) {
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    QAccessibleInterface* item = a ? a->focusChild() : nullptr;
    return item && item != a ? item->text(QAccessible::Name) : QString();
}

QWidget* sessionEnd(QWidget* root, int i) {
    auto* c = shownIn<SessionsCard>(root);
    return c ? c->endButtons().value(i) : nullptr;
}

QByteArray keys(const QList<const char*>& items) {
    QByteArrayList all;
    for (const char* i : items) all << i;
    return R"({"items":[)" + all.join(',') + "]}";
}

const char* const kKey7 =
    R"({"user_id":7,"key_prefix":"tv_live_ab12…9f0e","balance":1234,"usable":true,"selected":true})";
const char* const kKey9 =
    R"({"user_id":9,"key_prefix":"tv_live_cd34…1a2b","balance":500,"usable":true,"selected":false})";
const char* const kKey11 =
    R"({"user_id":11,"key_prefix":"tv_live_ef56…3c4d","balance":90,"usable":true,"selected":false})";

QWidget* keyUnlink(QWidget* root, int row) {
    auto* card = shownIn<KeysCard>(root);
    return card && row < card->rowViews().size() ? card->rowViews()[row].unlink : nullptr;
}

QWidget* keyUse(QWidget* root, int row) {
    auto* card = shownIn<KeysCard>(root);
    return card && row < card->rowViews().size() ? card->rowViews()[row].use : nullptr;
}

// The shown control under `root` a reader names `name` (the first of them),
// the painted item of a list never.
QWidget* named(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && nameOf(w) == name) return w;
    return nullptr;
}

// The field a key is linked by.
QWidget* keyField(QWidget* root) {
    auto* card = shownIn<KeysCard>(root);
    return card ? card->keyField()->focusProxy() : nullptr;
}

// The open top-up sheet's field for a bought key, and its layer.
QLineEdit* topUpField(QWidget* root) {
    auto* sheet = shownIn<TopUpSheet>(root);
    return sheet ? sheet->keyField()->editor() : nullptr;
}
QWidget* topUpLayer(QWidget* root) {
    auto* sheet = shownIn<TopUpSheet>(root);
    return sheet ? sheet->parentWidget() : nullptr;
}
// The open help panel's question field.
ComposerField* helpField(QWidget* root) {
    auto* panel = shownIn<HelpPanel>(root);
    return panel ? panel->card()->composer()->field() : nullptr;
}
TopBar* bar(QWidget* root) {
    return shownIn<TopBar>(root);
}

}  // namespace action_place

class ActionPlace : public SettingsFixture, public ::testing::WithParamInterface<int> {
public:
    // The table's rows are told what the fixture has.
    using SettingsFixture::asks;
    using SettingsFixture::open;
    using SettingsFixture::pump;
    using SettingsFixture::root;
    using SettingsFixture::routeAll;
    using SettingsFixture::store;
    using SettingsFixture::svc;
    using SettingsFixture::typeText;
    using SettingsFixture::wait;
    // Where an action must leave the keyboard: the control with the focus,
    // the item of it (for a painted list) and what the reader hears last.
    struct Landing {
        QWidget* focus = nullptr;
        QString heard;
        // Whether the page may have scrolled (something was brought in).
        bool revealed = false;
    };

    // The demo's window, signed in, its chats in the side panel.
    void demo(int width = 1180, int height = 780) {
        startDemo("1");
        root = std::make_unique<AppRoot>(*store);
        root->resize(width, height);
        root->show();
        QApplication::setActiveWindow(root.get());
        settleUntil([] { return true; });
    }
    // The window against the service double, on a settings tab, with the
    // request `method path` held until `answer` is given.
    void settings(const char* tab, const std::function<void()>& routes, const QByteArray& method,
                  const QByteArray& path, int width = 1180) {
        routeAll();
        routes();
        svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"items":[]})")));
        Answer held;
        held.stallBeforeHead = true;
        svc.on(method, path, held);
        open(width, tab, 900);
        QApplication::setActiveWindow(root.get());
    }

    void key(Qt::Key k) { RealInput::key(root.get(), k); }
    // Words typed through the window, a key at a time.
    void type(const QString& text) {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, RealInput::windowOf(root.get()), Qt::Key_unknown, QString(c), {});
        RealInput::turn();
    }
    // The layer the keyboard is in keeps it: Tab and Shift+Tab go round
    // inside it, and Escape closes it and gives the focus back to `opener`.
    void keptIn(const std::function<QWidget*()>& layer, const std::function<QWidget*()>& opener) {
        for (const Qt::Key k : {Qt::Key_Tab, Qt::Key_Backtab})
            for (int i = 0; i < 12; ++i) {
                key(k);
                pump();
                QWidget* l = layer();
                QWidget* f = QApplication::focusWidget();
                ASSERT_TRUE(l && f && l->isAncestorOf(f))
                    << "Tab went out of the layer, to " << action_place::nameOf(f).toStdString();
            }
        QPointer<QWidget> was = layer();
        key(Qt::Key_Escape);
        EXPECT_TRUE(wait([&] { return (!was || !was->isVisible()) && opener() && QApplication::focusWidget() == opener(); }))
            << "after Escape the focus is on " << action_place::nameOf(QApplication::focusWidget()).toStdString();
    }
    // Tab as a user does until `target()` has the focus.
    bool tabTo(const std::function<QWidget*()>& target, Qt::Key k = Qt::Key_Tab) {
        QTest::keyClick(root.get(), Qt::Key_Shift);
        for (int i = 0; i < 300; ++i) {
            QWidget* t = target();
            if (t && QApplication::focusWidget() == t) return true;
            key(k);
            pump();
        }
        return false;
    }
    // Tab inside the transcript until its button `item` has the keyboard.
    bool tabToItem(Transcript* t, const QString& item) {
        for (int i = 0; i < 60; ++i) {
            if (QApplication::focusWidget() == t && action_place::focusedItemOf(t->viewport()) == item) return true;
            key(Qt::Key_Tab);
            pump();
        }
        return false;
    }
    ChatsList* chats() const { return action_place::shownIn<ChatsList>(root.get()); }
    Transcript* transcript() const { return action_place::shownIn<Transcript>(root.get()); }
    QWidget* confirmOpener() const {
        auto* card = action_place::shownIn<DataCard>(root.get());
        return card ? card->deleteButton() : nullptr;
    }
    // The chats list by keys, on row `row`, its menu open.
    void chatMenu(int row) {
        ASSERT_TRUE(tabTo([&] { return static_cast<QWidget*>(chats()); }));
        key(Qt::Key_Home);
        for (int i = 0; i <= row; ++i) key(Qt::Key_Down);
        ASSERT_EQ(chats()->keyRow(), row);
        acted = chats()->rowId(row);
        svc.on("DELETE", "/api/chats/" + acted.toUtf8(), Answer::json(200, QByteArray("{}")));
        key(Qt::Key_Menu);
        ASSERT_TRUE(wait([&] { return chats()->menuOpen(); }));
    }
    // The demo's agent run, the keyboard on the transcript's button `name`.
    void onTranscriptButton(const QString& name) {
        openDemoAgentRun(*store);
        Transcript* t = nullptr;
        ASSERT_TRUE(wait([&] {
            t = transcript();
            if (t) t->settle();
            QAccessibleInterface* list = t ? QAccessible::queryAccessibleInterface(t->viewport()) : nullptr;
            for (int i = 0, n = list ? list->childCount() : 0; i < n; ++i)
                if (QAccessibleInterface* c = list->child(i); c && c->text(QAccessible::Name) == name) return true;
            return false;
        })) << "the transcript shows no " << name.toStdString();
        ASSERT_TRUE(tabTo([&] { return static_cast<QWidget*>(t); }));
        ASSERT_TRUE(tabToItem(t, name)) << "Tab never reached " << name.toStdString();
    }
    // Presses the focused settings control by keys (answering its question
    // with Return) and lets the held request go with `answer` once the list
    // reloads as `after` routes it.
    void pressAndAnswer(bool question, const QByteArray& method, const QByteArray& path,
                        const std::function<void()>& after, const Answer& answer) {
        key(Qt::Key_Space);
        if (question) {
            ASSERT_TRUE(wait([&] { return asks() != nullptr; }));
            key(Qt::Key_Return);
        }
        ASSERT_TRUE(wait([&] { return !svc.requestsTo(method, path).isEmpty(); })) << "the request was not sent";
        after();
        svc.answerHeld(answer);
    }

    // Every scroll bar of the window now, to see that nothing moved.
    QList<QPair<QPointer<QScrollBar>, int>> scrolls() const {
        QList<QPair<QPointer<QScrollBar>, int>> out;
        for (QAbstractScrollArea* a : root->findChildren<QAbstractScrollArea*>())
            if (a->isVisible()) out.append({a->verticalScrollBar(), a->verticalScrollBar()->value()});
        return out;
    }

    std::unique_ptr<ReaderHeard> reader = std::make_unique<ReaderHeard>();
    // The chat acted on.
    QString acted;
    // The window's shell before the action, which builds it again.
    QPointer<QWidget> shellBefore;

    // A key typed into the field that links one and «Привязать ключ»
    // clicked, the keyboard left on the field, the request held; then
    // `meanwhile` (another click, a Tab) before the service answers and the
    // store's restart builds the window again, under the same account.
    void linkThen(const std::function<void()>& meanwhile, int width = 1180) {
        settings(
            "", [&] { svc.on("GET", "/api/account/keys", Answer::json(200, action_place::keys({action_place::kKey7, action_place::kKey9, action_place::kKey11}))); },
            "POST", "/api/account/keys", width);
        ASSERT_TRUE(wait([&] { return action_place::keyUse(root.get(), 2) != nullptr; }));
        ASSERT_TRUE(tabTo([&] { return action_place::keyField(root.get()); }));
        type(QStringLiteral("tv_live_new9"));
        auto* card = action_place::shownIn<KeysCard>(root.get());
        ASSERT_TRUE(card);
        RealInput::click(card->linkButton());
        ASSERT_TRUE(wait([&] { return !svc.requestsTo("POST", "/api/account/keys").isEmpty(); }));
        shellBefore = action_place::shownIn<AppShell>(root.get());
        ASSERT_TRUE(shellBefore);
        meanwhile();
        if (HasFatalFailure()) return;
        pump();
    }
    // Another account's key chosen by a click, its select held; then
    // `meanwhile` while the account changes, before the service answers and
    // the window is built for the next account.
    void switchThen(const std::function<void()>& meanwhile, int width = 1180) {
        settings(
            "", [&] { svc.on("GET", "/api/account/keys", Answer::json(200, action_place::keys({action_place::kKey7, action_place::kKey9, action_place::kKey11}))); },
            "POST", "/api/account/keys/select", width);
        ASSERT_TRUE(wait([&] { return action_place::keyUse(root.get(), 2) != nullptr; }));
        pump();
        RealInput::click(action_place::keyUse(root.get(), 1));
        ASSERT_TRUE(wait([&] { return !svc.requestsTo("POST", "/api/account/keys/select").isEmpty(); }));
        shellBefore = action_place::shownIn<AppShell>(root.get());
        ASSERT_TRUE(shellBefore);
        signHeard();
        // The service serves the chosen key's account from now on.
        QJsonObject next = account();
        next.insert("id", 77);
        next.insert("scope", "77");
        next.insert("key_prefix", "tv_live_cd34…1a2b");
        next.insert("profile", QJsonObject{{"provider", "github"}, {"name", "Boris"}, {"login", "boris"}});
        svc.on("GET", "/api/account", Answer::json(200, next));
        svc.on("GET", "/api/account/keys",
               Answer::json(200, action_place::keys({R"({"user_id":7,"key_prefix":"tv_live_ab12…9f0e","balance":1234,"usable":true,"selected":false})",
                                                      R"({"user_id":9,"key_prefix":"tv_live_cd34…1a2b","balance":500,"usable":true,"selected":true})",
                                                      action_place::kKey11})));
        meanwhile();
        if (HasFatalFailure()) return;
        pump();
        // Nothing the user did meanwhile was taken.
        EXPECT_FALSE(store->showTopUp() || store->showHelp() || store->showMenu()) << "a layer opened";
        EXPECT_TRUE(store->changing());
    }
    // The sign of the change holds the keyboard, and a reader heard it.
    void signHeard() {
        ASSERT_TRUE(wait([&] {
            auto* shell = action_place::shownIn<AppShell>(root.get());
            QWidget* f = QApplication::focusWidget();
            return shell && shell->changeLayer()->isVisible() && f &&
                   (f == shell->changeLayer() || shell->changeLayer()->isAncestorOf(f)) &&
                   reader->last() == QStringLiteral("Переключаем ключ…");
        })) << "the sign of the change does not hold the keyboard; heard " << reader->story().toStdString();
    }
    // The composer of the next account's chat page.
    QWidget* nextComposer() const {
        for (ComposerField* c : root->findChildren<ComposerField*>())
            if (c->isVisible() && !(shellBefore && shellBefore->isAncestorOf(c))) return c;
        return nullptr;
    }
    // The next account's window, with no layer of the account left and no
    // sign of the change.
    bool nextAccountsWindow() const {
        auto* shell = action_place::shownIn<AppShell>(root.get());
        return !shellBefore && shell && store->account() && store->account()->id == 77 && !store->changing() &&
               !store->showTopUp() && !store->showHelp() && !store->showMenu() && !shell->changeLayer()->isVisible();
    }
    // The page's background: a point of the page no control is under.
    void clickBackground() {
        QWidget* page = action_place::shownIn<PageView>(root.get());
        ASSERT_TRUE(page);
        for (int y = page->height() - 4; y > page->height() / 2; y -= 16)
            for (int x = page->width() - 4; x > page->width() / 2; x -= 16) {
                QWidget* under = page->childAt(x, y);
                bool control = false;
                for (QWidget* w = under; w && w != page; w = w->parentWidget())
                    control = control || (w->focusPolicy() & Qt::ClickFocus) || action_place::nameOf(w) != QString();
                if (!under || control) continue;
                RealInput::click(page, QPoint(x, y));
                return;
            }
        FAIL() << "the page has no background to click";
    }

    void TearDown() override {
        SettingsFixture::TearDown();
        reader.reset();
    }
};

namespace action_place {

// One action: everything up to it, then the action itself by keys, and where
// it must leave the keyboard.
struct Act {
    const char* name;
    std::function<void(ActionPlace&)> before;
    std::function<void(ActionPlace&)> act;
    // Asked once the action is done (it may wait for a list to come back).
    std::function<bool(ActionPlace&, ActionPlace::Landing&)> landed;
    // Whether the action passes places of its own on the way, each heard
    // (its question, its button waiting on the service, the window waiting
    // for its list): then only the last word must be the landing's.
    bool steps = false;
    // What the keyboard does next from the landing, and where it must be.
    std::function<void(ActionPlace&)> then;
};

const QJsonArray kThreeSessions = settings_replies::threeSessions();
const QString kTypedKey = QStringLiteral("tv_live_new1");
const QString kTypedQuestion = QStringLiteral("Где мой ключ?");
using settings_replies::securityReport;

QList<Act> acts() {
    // The next account's window, nothing of the account left in it, the
    // keyboard on its chat page's composer.
    const auto onNextComposer = [](ActionPlace& f, ActionPlace::Landing& l) {
        l.focus = f.nextComposer();
        l.heard = nameOf(l.focus);
        return l.focus && f.nextAccountsWindow();
    };
    const auto onOpener = [](ActionPlace& f, ActionPlace::Landing& l) {
        l.focus = f.confirmOpener();
        l.heard = nameOf(l.focus);
        return !f.store->ask() && !f.asks();
    };
    return {
        {"confirmation opened by a click, cancelled by Escape",
         [](ActionPlace& f) {
             f.demo();
             f.store->go(Page::settings, QStringLiteral("data"));
             ASSERT_TRUE(f.wait([&] { return inView(f.confirmOpener()); }));
             // The keyboard was on the balance before the click.
             auto* bar = shownIn<TopBar>(f.root.get());
             ASSERT_TRUE(bar);
             ASSERT_TRUE(f.tabTo([&] { return static_cast<QWidget*>(bar->pill()->balanceButton()); }));
             RealInput::click(f.confirmOpener());
             ASSERT_TRUE(f.wait([&] { return f.asks() != nullptr; }));
         },
         [](ActionPlace& f) { f.key(Qt::Key_Escape); }, onOpener},
        {"confirmation opened by keys, cancelled by Escape",
         [](ActionPlace& f) {
             f.demo();
             f.store->go(Page::settings, QStringLiteral("data"));
             ASSERT_TRUE(f.wait([&] { return inView(f.confirmOpener()); }));
             ASSERT_TRUE(f.tabTo([&] { return f.confirmOpener(); }));
             f.key(Qt::Key_Space);
             ASSERT_TRUE(f.wait([&] { return f.asks() != nullptr; }));
         },
         [](ActionPlace& f) { f.key(Qt::Key_Escape); }, onOpener},
        {"chat renamed by Return, its menu opened by a right click",
         [](ActionPlace& f) {
             f.demo();
             ChatsList* list = f.chats();
             ASSERT_TRUE(list && list->rowCount() > 2);
             f.acted = list->rowId(1);
             f.svc.on("PATCH", "/api/chats/" + f.acted.toUtf8(), Answer::json(200, QByteArray("{}")));
             RealInput::click(list, list->rowRect(1).center().toPoint(), Qt::RightButton);
             ASSERT_TRUE(f.wait([&] { return list->menuOpen(); }));
             QWidget* rename = nullptr;
             ASSERT_TRUE(f.wait([&] {
                 for (MenuRow* r : f.root->findChildren<MenuRow*>())
                     if (r->isVisible() && nameOf(r) == QStringLiteral("Переименовать")) rename = r;
                 return rename != nullptr;
             }));
             RealInput::click(rename);
             ASSERT_TRUE(f.wait([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
             f.key(Qt::Key_End);
             for (const char c : std::string(" 2"))
                 QTest::keyClick(RealInput::windowOf(f.root.get()), c);
             RealInput::turn();
         },
         [](ActionPlace& f) { f.key(Qt::Key_Return); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             ChatsList* list = f.chats();
             l.focus = list;
             l.heard = list ? list->rowTitle(1) : QString();
             return list && l.heard.endsWith(QStringLiteral(" 2")) && list->keyRow() == 1 && list->focusRingShown() &&
                    focusedItemOf(list) == l.heard;
         }},
        {"chat deleted from its row's menu",
         [](ActionPlace& f) {
             f.demo();
             f.chatMenu(1);
             f.key(Qt::Key_Down);
             f.key(Qt::Key_Down);
         },
         [](ActionPlace& f) { f.key(Qt::Key_Return); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             ChatsList* list = f.chats();
             l.focus = list;
             // The chat after the deleted one now stands in its row.
             l.heard = list ? list->rowTitle(1) : QString();
             return list && list->rowOf(f.acted) < 0 && list->keyRow() == 1 && list->focusRingShown() &&
                    focusedItemOf(list) == l.heard;
         }},
        {"more steps brought in by keys",
         [](ActionPlace& f) {
             f.demo(1180, 900);
             f.onTranscriptButton(QStringLiteral("Ещё 5 шагов"));
         },
         [](ActionPlace& f) { f.key(Qt::Key_Return); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             Transcript* t = f.transcript();
             l.focus = t;
             l.heard = focusedItemOf(t ? t->viewport() : nullptr);
             l.revealed = true;
             return t && t->focusRingShown() && l.heard.startsWith(QStringLiteral("Смотрит файлы"));
         }},
        {"changes sheet closed by Escape",
         [](ActionPlace& f) {
             f.demo(1180, 900);
             f.onTranscriptButton(ProposalCard::viewCaption());
             f.key(Qt::Key_Return);
             ASSERT_TRUE(f.wait([&] { return f.store->workspace().showChanges(); }));
             ASSERT_TRUE(f.wait([&] { return shownIn<SheetLayer>(f.root.get()) != nullptr; }));
         },
         [](ActionPlace& f) { f.key(Qt::Key_Escape); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             Transcript* t = f.transcript();
             l.focus = t;
             l.heard = ProposalCard::viewCaption();
             return t && !f.store->workspace().showChanges() && t->focusRingShown() &&
                    focusedItemOf(t->viewport()) == l.heard;
         }},
        {"a new chat started from a chat by keys",
         [](ActionPlace& f) {
             f.demo();
             ChatsList* list = f.chats();
             ASSERT_TRUE(list && list->rowCount() > 1);
             f.store->openChat(list->rowId(1));
             ASSERT_TRUE(f.wait([&] { return f.transcript() != nullptr && !f.store->messages().isEmpty(); }));
             ASSERT_TRUE(f.tabTo([&] {
                 QWidget* w = QApplication::focusWidget();
                 return w && nameOf(w) == QStringLiteral("Новый чат") ? w : nullptr;
             }));
         },
         [](ActionPlace& f) { f.key(Qt::Key_Space); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             // The new chat's field.
             auto* field = qobject_cast<ComposerField*>(QApplication::focusWidget());
             l.focus = field && field->isVisible() ? field : nullptr;
             l.heard = nameOf(l.focus);
             return l.focus && f.store->messages().isEmpty() && !f.transcript();
         }},
        {"sheet closed by Escape from a later control",
         [](ActionPlace& f) {
             f.demo();
             auto* bar = shownIn<TopBar>(f.root.get());
             ASSERT_TRUE(bar);
             ASSERT_TRUE(f.tabTo([&] { return static_cast<QWidget*>(bar->pill()->topUpButton()); }));
             f.key(Qt::Key_Space);
             ASSERT_TRUE(f.wait([&] { return f.store->showTopUp() && QApplication::focusWidget() &&
                                             QApplication::focusWidget() != bar->pill()->topUpButton(); }));
             f.key(Qt::Key_Tab);
             f.key(Qt::Key_Tab);
         },
         [](ActionPlace& f) { f.key(Qt::Key_Escape); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             auto* bar = shownIn<TopBar>(f.root.get());
             l.focus = bar ? bar->pill()->topUpButton() : nullptr;
             l.heard = nameOf(l.focus);
             return !f.store->showTopUp();
         }},
        {"session ended",
         [](ActionPlace& f) {
             f.settings(
                 "security",
                 [&] {
                     f.svc.on("GET", "/api/account/security", Answer::json(200, securityReport(kThreeSessions)));
                 },
                 "DELETE", "/api/account/sessions/s2");
             ASSERT_TRUE(f.wait([&] { return sessionEnd(f.root.get(), 1) != nullptr; }));
             ASSERT_TRUE(f.tabTo([&] { return sessionEnd(f.root.get(), 0); }));
         },
         [](ActionPlace& f) {
             f.pressAndAnswer(
                 false, "DELETE", "/api/account/sessions/s2",
                 [&] {
                     f.svc.on("GET", "/api/account/security",
                              Answer::json(200, securityReport({kThreeSessions[0], kThreeSessions[2]})));
                 },
                 Answer::json(200, QByteArray("{}")));
         },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             // The next session's End.
             l.focus = sessionEnd(f.root.get(), 0);
             l.heard = nameOf(l.focus);
             return l.focus && !sessionEnd(f.root.get(), 1) && l.heard.contains(QStringLiteral("Android"));
         }},
        {"key unlinked, the window built again",
         [](ActionPlace& f) {
             f.settings(
                 "",
                 [&] {
                     f.svc.on("GET", "/api/account/keys", Answer::json(200, keys({kKey7, kKey9, kKey11})));
                 },
                 "DELETE", "/api/account/keys/9");
             ASSERT_TRUE(f.wait([&] { return keyUnlink(f.root.get(), 2) != nullptr; }));
             ASSERT_TRUE(f.tabTo([&] { return keyUnlink(f.root.get(), 1); }));
         },
         [](ActionPlace& f) {
             f.pressAndAnswer(
                 true, "DELETE", "/api/account/keys/9",
                 [&] {
                     f.svc.on("GET", "/api/account/keys", Answer::json(200, keys({kKey7, kKey11})));
                 },
                 Answer::json(200, QByteArray("{}")));
         },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             // The next key's Unlink, in the new window.
             l.focus = keyUnlink(f.root.get(), 1);
             l.heard = nameOf(l.focus);
             return l.focus && !keyUnlink(f.root.get(), 2) && l.heard.contains(QStringLiteral("3c4d"));
         },
         true},
        {"key chosen by a click, the window built again once the service answers",
         [](ActionPlace& f) {
             const QByteArray selected9 = R"({"user_id":9,"key_prefix":"tv_live_cd34…1a2b","balance":500,"usable":true,"selected":true})";
             const QByteArray listed7 = R"({"user_id":7,"key_prefix":"tv_live_ab12…9f0e","balance":1234,"usable":true,"selected":false})";
             f.settings(
                 "",
                 [&] {
                     f.svc.on("GET", "/api/account/keys", Answer::json(200, keys({kKey7, kKey9, kKey11})));
                 },
                 "POST", "/api/account/keys/select");
             ASSERT_TRUE(f.wait([&] { return keyUse(f.root.get(), 2) != nullptr; }));
             f.pump();
             // The click comes with the keyboard elsewhere, and the answer
             // long after it.
             RealInput::click(keyUse(f.root.get(), 1));
             ASSERT_TRUE(f.wait([&] { return !f.svc.requestsTo("POST", "/api/account/keys/select").isEmpty(); }));
             f.signHeard();
             f.svc.on("GET", "/api/account/keys",
                      Answer::json(200, keys({listed7.constData(), selected9.constData(), kKey11})));
         },
         [](ActionPlace& f) { f.svc.answerHeld(Answer::json(200, QByteArray("{}"))); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             // The key chosen offers Use no more: the next key's Use, in the
             // new window.
             l.focus = keyUse(f.root.get(), 2);
             l.heard = nameOf(l.focus);
             return l.focus && !keyUse(f.root.get(), 1) && l.heard.contains(QStringLiteral("3c4d"));
         },
         true},
        // The user goes on while a key's request runs (a key linked, the
        // account kept): the window built again puts the keyboard on what
        // they went on to, built again.
        {"key linked by a click, then a page tab clicked while it runs",
         [](ActionPlace& f) {
             f.linkThen([&] { RealInput::click(named(f.root.get(), QStringLiteral("Безопасность"))); });
         },
         [](ActionPlace& f) { f.svc.answerHeld(Answer::json(200, QByteArray("{}"))); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             l.focus = named(f.root.get(), QStringLiteral("Безопасность"));
             l.heard = QStringLiteral("Безопасность");
             return l.focus && !f.shellBefore;
         },
         true},
        {"key linked by a click, then a side row clicked while it runs",
         [](ActionPlace& f) {
             f.linkThen([&] { RealInput::click(named(f.root.get(), QStringLiteral("Расширения"))); });
         },
         [](ActionPlace& f) { f.svc.answerHeld(Answer::json(200, QByteArray("{}"))); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             l.focus = named(f.root.get(), QStringLiteral("Расширения"));
             l.heard = QStringLiteral("Расширения");
             l.revealed = true;
             return l.focus && !f.shellBefore && f.store->page() == Page::extensions;
         },
         true},
        {"key linked by a click, then the page's background clicked while it runs",
         [](ActionPlace& f) { f.linkThen([&] { f.clickBackground(); }); },
         [](ActionPlace& f) { f.svc.answerHeld(Answer::json(200, QByteArray("{}"))); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             l.focus = keyField(f.root.get());
             l.heard = nameOf(l.focus);
             return l.focus && !f.shellBefore && l.heard == QStringLiteral("Привязать ключ");
         },
         true},
        {"key linked by a click, then Tab to the field that links a key while it runs",
         [](ActionPlace& f) {
             f.linkThen([&] {
                 // Away from the field and back to it by keys.
                 f.key(Qt::Key_Tab);
                 ASSERT_TRUE(f.tabTo([&] { return keyField(f.root.get()); }, Qt::Key_Backtab));
             });
         },
         [](ActionPlace& f) { f.svc.answerHeld(Answer::json(200, QByteArray("{}"))); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             l.focus = keyField(f.root.get());
             l.heard = nameOf(l.focus);
             return l.focus && !f.shellBefore && l.heard == QStringLiteral("Привязать ключ");
         },
         true},
        // A layer opened and typed in while the key's request runs is shown
        // again by the window built again under the same account, with the
        // keyboard and the words in it, and it gives the keyboard back to
        // its opener there.
        {"key linked by a click, then the top-up sheet opened and a key typed while it runs",
         [](ActionPlace& f) {
             f.linkThen([&] {
                 RealInput::click(bar(f.root.get())->pill()->topUpButton());
                 ASSERT_TRUE(f.wait([&] { return topUpField(f.root.get()) != nullptr; }));
                 ASSERT_TRUE(f.tabTo([&] { return topUpField(f.root.get()); }));
                 f.type(kTypedKey);
             });
         },
         [](ActionPlace& f) { f.svc.answerHeld(Answer::json(200, QByteArray("{}"))); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             QLineEdit* field = topUpField(f.root.get());
             l.focus = field;
             l.heard = QStringLiteral("Зачислите ключ сюда");
             return field && !f.shellBefore && field->text() == kTypedKey;
         },
         true,
         [](ActionPlace& f) {
             f.keptIn([&] { return topUpLayer(f.root.get()); },
                      [&] { return static_cast<QWidget*>(bar(f.root.get())->pill()->topUpButton()); });
         }},
        {"key linked by a click, then the help panel opened and a question typed while it runs",
         [](ActionPlace& f) {
             f.linkThen([&] {
                 RealInput::click(bar(f.root.get())->helpButton());
                 ASSERT_TRUE(f.wait([&] { return helpField(f.root.get()) != nullptr; }));
                 ASSERT_TRUE(f.tabTo([&] { return static_cast<QWidget*>(helpField(f.root.get())); }));
                 f.type(kTypedQuestion);
             });
         },
         [](ActionPlace& f) { f.svc.answerHeld(Answer::json(200, QByteArray("{}"))); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             ComposerField* field = helpField(f.root.get());
             l.focus = field;
             l.heard = QStringLiteral("Вопрос в поддержку");
             return field && !f.shellBefore && field->draft() == kTypedQuestion;
         },
         true,
         [](ActionPlace& f) {
             f.keptIn([&] { return static_cast<QWidget*>(shownIn<HelpPanel>(f.root.get())); },
                      [&] { return static_cast<QWidget*>(bar(f.root.get())->helpButton()); });
         }},
        {"key linked by a click, then the menu sheet opened at 700 px while it runs",
         [](ActionPlace& f) {
             f.linkThen(
                 [&] {
                     RealInput::click(bar(f.root.get())->menuButton());
                     ASSERT_TRUE(f.wait([&] {
                         auto* sheet = shownIn<MenuSheet>(f.root.get());
                         return sheet && sheet->isAncestorOf(QApplication::focusWidget());
                     }));
                     ASSERT_TRUE(f.tabTo([&] {
                         auto* sheet = shownIn<MenuSheet>(f.root.get());
                         return sheet ? named(sheet, QStringLiteral("Расширения")) : nullptr;
                     }));
                 },
                 700);
         },
         [](ActionPlace& f) { f.svc.answerHeld(Answer::json(200, QByteArray("{}"))); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             auto* sheet = shownIn<MenuSheet>(f.root.get());
             l.focus = sheet ? named(sheet, QStringLiteral("Расширения")) : nullptr;
             l.heard = QStringLiteral("Расширения");
             return l.focus && !f.shellBefore;
         },
         true,
         [](ActionPlace& f) {
             f.keptIn([&] { return static_cast<QWidget*>(shownIn<MenuSheet>(f.root.get())); },
                      [&] { return static_cast<QWidget*>(bar(f.root.get())->menuButton()); });
         }},
        // Another account's key chosen: from the click until the next
        // account's window, the window takes nothing of either account. The
        // sign of the change holds the keyboard (a click on a layer's button
        // opens nothing, the keys typed go nowhere), and the next account's
        // window, which opens on its chat page, gives it to the page's first
        // named control, its composer. No layer of the account left comes
        // over to the next one.
        {"another account's key chosen by a click, the window built for the next account",
         [](ActionPlace& f) { f.switchThen([] {}); },
         [](ActionPlace& f) { f.svc.answerHeld(Answer::json(200, QByteArray("{}"))); },
         onNextComposer,
         true},
        {"another account's key chosen, then «Пополнить» clicked and a key typed while it runs",
         [](ActionPlace& f) {
             f.switchThen([&] {
                 RealInput::click(bar(f.root.get())->pill()->topUpButton());
                 f.type(kTypedKey);
             });
         },
         [](ActionPlace& f) { f.svc.answerHeld(Answer::json(200, QByteArray("{}"))); },
         onNextComposer,
         true},
        {"another account's key chosen, then the help panel's button clicked and a question typed while it runs",
         [](ActionPlace& f) {
             f.switchThen([&] {
                 RealInput::click(bar(f.root.get())->helpButton());
                 f.type(kTypedQuestion);
             });
         },
         [](ActionPlace& f) { f.svc.answerHeld(Answer::json(200, QByteArray("{}"))); },
         onNextComposer,
         true},
        {"another account's key chosen at 700 px, then the menu button clicked and Tab pressed while it runs",
         [](ActionPlace& f) {
             f.switchThen(
                 [&] {
                     RealInput::click(bar(f.root.get())->menuButton());
                     f.key(Qt::Key_Tab);
                     f.key(Qt::Key_Backtab);
                 },
                 700);
         },
         [](ActionPlace& f) { f.svc.answerHeld(Answer::json(200, QByteArray("{}"))); },
         onNextComposer,
         true},
        // The narrow window's menu sheet: a page picked in it by keys leaves
        // the keyboard on the menu button it was opened from.
        {"a page picked by keys in the menu sheet at 700 px",
         [](ActionPlace& f) {
             f.demo(700);
             auto* bar = shownIn<TopBar>(f.root.get());
             ASSERT_TRUE(bar);
             ASSERT_TRUE(f.tabTo([&] { return static_cast<QWidget*>(bar->menuButton()); }));
             f.key(Qt::Key_Space);
             ASSERT_TRUE(f.wait([&] {
                 auto* sheet = shownIn<MenuSheet>(f.root.get());
                 return sheet && sheet->isAncestorOf(QApplication::focusWidget());
             })) << "the focus did not go into the sheet";
             ASSERT_TRUE(f.tabTo([&] {
                 auto* sheet = shownIn<MenuSheet>(f.root.get());
                 return sheet ? named(sheet, QStringLiteral("Расширения")) : nullptr;
             }));
         },
         [](ActionPlace& f) { f.key(Qt::Key_Space); },
         [](ActionPlace& f, ActionPlace::Landing& l) {
             auto* bar = shownIn<TopBar>(f.root.get());
             l.focus = bar ? bar->menuButton() : nullptr;
             l.heard = QStringLiteral("Меню");
             l.revealed = true;
             return bar && f.store->page() == Page::extensions && !f.store->showMenu() &&
                    bar->menuButton()->focusRingShown();
         }},
    };
}

}  // namespace action_place

TEST_P(ActionPlace, LeavesTheKeyboardAndTheReaderOnItsControl) {
    const action_place::Act a = action_place::acts().at(GetParam());
    SCOPED_TRACE(a.name);
    a.before(*this);
    if (HasFatalFailure()) return;
    pump();
    reader->clear();
    const auto scrolled = scrolls();

    a.act(*this);
    if (HasFatalFailure()) return;
    Landing l;
    // The list may come back a moment later; the reader's word of it after that.
    const bool landed = wait([&] {
        pump();
        l = Landing{};
        return a.landed(*this, l) && l.focus && QApplication::focusWidget() == l.focus && reader->last() == l.heard;
    });
    pump();
    EXPECT_TRUE(landed) << "the focus is on " << action_place::nameOf(QApplication::focusWidget()).toStdString()
                        << " (" << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
                        << "), not " << action_place::nameOf(l.focus).toStdString() << "; the reader heard "
                        << reader->story().toStdString();
    EXPECT_FALSE(l.heard.isEmpty());
    EXPECT_EQ(reader->last(), l.heard) << "heard: " << reader->story().toStdString();
    EXPECT_TRUE(action_place::inView(l.focus));
    for (const ReaderHeard::Told& t : reader->told()) {
        EXPECT_FALSE(t.said().isEmpty()) << "the reader was told of a nameless or vanishing control; heard: "
                                         << reader->story().toStdString();
        // One word, of the very control the focus lands on (or the painted
        // list inside it that tells of its item), never of one of the same
        // name that a list built again dropped on the way.
        if (!a.steps)
            EXPECT_TRUE(t.widget && l.focus && (t.widget == l.focus || l.focus->isAncestorOf(t.widget)))
            << "the reader was told of another control; heard: " << reader->story().toStdString();
    }
    if (!l.revealed)
        for (const auto& [bar, value] : scrolled)
            if (bar) EXPECT_EQ(bar->value(), value) << "the page scrolled";
    if (a.then && landed) a.then(*this);
}

INSTANTIATE_TEST_SUITE_P(Actions, ActionPlace, ::testing::Range(0, int(action_place::acts().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                             QString n = QString::fromUtf8(action_place::acts().at(i.param).name);
                             n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
                             return n.toStdString();
                         });
