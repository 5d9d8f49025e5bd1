// The settings lists acted on by keys alone: while the request runs, the
// control pressed keeps the focus, reads as busy and takes no second press;
// once the list is built again the focus is on the same item's control, or
// on the neighbour's when the item is gone, and a reader has heard of no
// other control on the way (disabling the pressed button used to send the
// focus off to the window's first control).
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QRegularExpression>

#include "design/capsule_button.h"
#include "design/sheet_layer.h"
#include "design/t_switch.h"
#include "settings/keys_card.h"
#include "settings/memory_card.h"
#include "settings/memory_facts_view.h"
#include "settings/provider_row.h"
#include "settings/providers_section.h"
#include "settings/sessions_card.h"
#include "settings_fixture.h"
#include "support/focus_heard.h"
#include "support/real_input.h"
#include "support/widget_probe.h"
#include "window/app_shell.h"

using namespace tavlen;

namespace list_place {

using WidgetProbe::inView;
using WidgetProbe::readAs;
using WidgetProbe::shownIn;

bool busy(QWidget* w) {
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return a && a->state().busy;
}

QJsonObject provider(int id, const char* name) {
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"kind", "openai"},
                       {"base", "https://llm.example/v1"},
                       {"key_hint", "…1234"},
                       {"models", QJsonArray{QJsonObject{{"name", "m-a"}, {"id", "my/m-a"}}}},
                       {"smart", QJsonObject{{"on", false}}}};
}

QByteArray memory(const char* text, bool automatic = true) {
    return QJsonDocument(QJsonObject{{"text", text}, {"max", 500}, {"auto", automatic}}).toJson();
}

QWidget* memoryFact(QWidget* root, int i) {
    auto* card = shownIn<MemoryCard>(root);
    return card && card->factsView() ? card->factsView()->forgetButtons().value(i) : nullptr;
}

QWidget* providerDelete(QWidget* root, int i) {
    auto* s = shownIn<ProvidersSection>(root);
    return s && i < s->rows().size() ? s->rows()[i]->deleteButton() : nullptr;
}

QWidget* sessionEnd(QWidget* root, int i) {
    auto* c = shownIn<SessionsCard>(root);
    return c ? c->endButtons().value(i) : nullptr;
}

// One action on one list, done by keys.
struct Act {
    const char* name;
    const char* tab;
    // Routes beyond the page's plain ones: the list as it loads first.
    std::function<void(ServiceDouble&)> before;
    // The control Tab goes to and Space presses.
    std::function<QWidget*(QWidget* root)> acting;
    // Return answers a question first.
    bool asks;
    // Keys typed after the first press, then Tab as often as given and
    // Space again (an edit: the text changed, then Save).
    QList<Qt::Key> typed;
    int tabsToSave;
    QByteArray method, path;
    // Routes after the change (the list as it reloads) and the answer to
    // the held request.
    std::function<void(ServiceDouble&)> after;
    Answer answer;
    // Where the focus lands once the list is built again.
    std::function<QWidget*(QWidget* root)> landing;
    // The action changes the account: while it runs the sign of the change
    // holds the keyboard, not the control pressed.
    bool changes = false;
};

const QJsonArray kThreeSessions = settings_replies::threeSessions();
using settings_replies::securityReport;

QWidget* keyButton(QWidget* root, int row, Btn* KeysCard::RowView::*which) {
    auto* card = shownIn<KeysCard>(root);
    if (!card || row >= card->rowViews().size()) return nullptr;
    return card->rowViews()[row].*which;
}

QByteArray keys(const char* items) {
    return QByteArray(R"({"items":[)") + items + "]}";
}

const char* const kKey7 = R"({"user_id":7,"key_prefix":"tv_live_ab12…9f0e","balance":1234,"usable":true,"selected":true})";
const char* const kKey9 = R"({"user_id":9,"key_prefix":"tv_live_cd34…1a2b","balance":500,"usable":true,"selected":false})";
const char* const kKey11 = R"({"user_id":11,"key_prefix":"tv_live_ef56…3c4d","balance":90,"usable":true,"selected":false})";
const char* const kKey7Other = R"({"user_id":7,"key_prefix":"tv_live_ab12…9f0e","balance":1234,"usable":true,"selected":false})";
const char* const kKey9InUse = R"({"user_id":9,"key_prefix":"tv_live_cd34…1a2b","balance":500,"usable":true,"selected":true})";

QList<Act> acts() {
    return {
        // A key action restarts the store, which builds the window anew.
        {"unlink a key", "",
         [](ServiceDouble& svc) {
             svc.on("GET", "/api/account/keys",
                    Answer::json(200, keys((QByteArray(kKey7) + "," + kKey9 + "," + kKey11).constData())));
         },
         [](QWidget* root) { return keyButton(root, 1, &KeysCard::RowView::unlink); }, true, {}, 0, "DELETE",
         "/api/account/keys/9",
         [](ServiceDouble& svc) {
             svc.on("GET", "/api/account/keys", Answer::json(200, keys((QByteArray(kKey7) + "," + kKey11).constData())));
         },
         Answer::json(200, QByteArray("{}")),
         // The same control of the key after it.
         [](QWidget* root) { return keyButton(root, 1, &KeysCard::RowView::unlink); }},
        // The list fails to load in the window built anew: the place goes to
        // its retry, and the wait no longer reads on.
        {"unlink a key, the list then fails", "",
         [](ServiceDouble& svc) {
             svc.on("GET", "/api/account/keys", Answer::json(200, keys((QByteArray(kKey7) + "," + kKey9).constData())));
         },
         [](QWidget* root) { return keyButton(root, 1, &KeysCard::RowView::unlink); }, true, {}, 0, "DELETE",
         "/api/account/keys/9",
         [](ServiceDouble& svc) {
             svc.on("GET", "/api/account/keys", Answer::json(503, QByteArray(R"({"error":"x","message":"Busy"})")));
         },
         Answer::json(200, QByteArray("{}")),
         [](QWidget* root) {
             auto* card = shownIn<KeysCard>(root);
             return card ? static_cast<QWidget*>(card->failure()->retryButton()) : nullptr;
         }},
        {"switch the key in use", "",
         [](ServiceDouble& svc) {
             svc.on("GET", "/api/account/keys", Answer::json(200, keys((QByteArray(kKey7) + "," + kKey9).constData())));
         },
         [](QWidget* root) { return keyButton(root, 1, &KeysCard::RowView::use); }, false, {}, 0, "POST",
         "/api/account/keys/select",
         [](ServiceDouble& svc) {
             svc.on("GET", "/api/account/keys",
                    Answer::json(200, keys((QByteArray(kKey7Other) + "," + kKey9InUse).constData())));
         },
         Answer::json(200, QByteArray("{}")),
         // The key now in use offers no Use; the other key does.
         [](QWidget* root) { return keyButton(root, 0, &KeysCard::RowView::use); }, true},
        {"end a session", "security",
         [](ServiceDouble& svc) {
             svc.on("GET", "/api/account/security", Answer::json(200, securityReport(kThreeSessions)));
         },
         [](QWidget* root) { return sessionEnd(root, 0); }, false, {}, 0, "DELETE", "/api/account/sessions/s2",
         [](ServiceDouble& svc) {
             svc.on("GET", "/api/account/security",
                    Answer::json(200, securityReport({kThreeSessions[0], kThreeSessions[2]})));
         },
         Answer::json(200, QByteArray("{}")),
         // The neighbour's End, of the Android session.
         [](QWidget* root) { return sessionEnd(root, 0); }},
        {"delete a provider", "providers",
         [](ServiceDouble& svc) {
             svc.on("GET", "/api/providers",
                    Answer::json(200, QJsonObject{{"items", QJsonArray{provider(3, "First"), provider(4, "Second")}},
                                                  {"max", 10}}));
         },
         [](QWidget* root) { return providerDelete(root, 0); }, true, {}, 0, "DELETE", "/api/providers/3",
         [](ServiceDouble&) {}, Answer::json(200, QJsonObject{{"items", QJsonArray{provider(4, "Second")}}}),
         [](QWidget* root) { return providerDelete(root, 0); }},
        {"update a provider's models", "providers",
         [](ServiceDouble& svc) {
             svc.on("GET", "/api/providers",
                    Answer::json(200, QJsonObject{{"items", QJsonArray{provider(3, "First"), provider(4, "Second")}},
                                                  {"max", 10}}));
         },
         [](QWidget* root) {
             auto* s = shownIn<ProvidersSection>(root);
             return s && s->rows().size() > 1 ? static_cast<QWidget*>(s->rows()[1]->updateButton()) : nullptr;
         },
         false, {}, 0, "POST", "/api/providers/4/models", [](ServiceDouble&) {},
         Answer::json(200, QJsonObject{{"items", QJsonArray{provider(3, "First"), provider(4, "Second")}}}),
         [](QWidget* root) {
             auto* s = shownIn<ProvidersSection>(root);
             return s && s->rows().size() > 1 ? static_cast<QWidget*>(s->rows()[1]->updateButton()) : nullptr;
         }},
        {"forget a memory fact", "data",
         [](ServiceDouble& svc) { svc.on("GET", "/api/memory", Answer::json(200, memory("- tea\n- code\n- cats"))); },
         [](QWidget* root) { return memoryFact(root, 1); }, false, {}, 0, "PUT", "/api/memory", [](ServiceDouble&) {},
         Answer::json(200, memory("- tea\n- cats")),
         // The next fact's Forget.
         [](QWidget* root) { return memoryFact(root, 1); }},
        {"edit the memory", "data",
         [](ServiceDouble& svc) { svc.on("GET", "/api/memory", Answer::json(200, memory("- tea"))); },
         [](QWidget* root) {
             auto* card = shownIn<MemoryCard>(root);
             return card ? static_cast<QWidget*>(card->editButton()) : nullptr;
         },
         false, {Qt::Key_End, Qt::Key_X}, 1, "PUT", "/api/memory", [](ServiceDouble&) {},
         Answer::json(200, memory("- teax")),
         // Save is gone with the editor: the focus is on Edit again.
         [](QWidget* root) {
             auto* card = shownIn<MemoryCard>(root);
             return card ? static_cast<QWidget*>(card->editButton()) : nullptr;
         }},
        {"the automatic memory switch", "data",
         [](ServiceDouble& svc) { svc.on("GET", "/api/memory", Answer::json(200, memory("- tea"))); },
         [](QWidget* root) {
             auto* card = shownIn<MemoryCard>(root);
             return card ? static_cast<QWidget*>(card->autoSwitch()) : nullptr;
         },
         false, {}, 0, "PUT", "/api/memory", [](ServiceDouble&) {}, Answer::json(200, memory("- tea", false)),
         [](QWidget* root) {
             auto* card = shownIn<MemoryCard>(root);
             return card ? static_cast<QWidget*>(card->autoSwitch()) : nullptr;
         }},
    };
}

}  // namespace list_place

class ListPlace : public SettingsFixture {
protected:
    // Tab as a user does until `target()` has the focus.
    bool tabTo(const std::function<QWidget*()>& target) {
        QTest::keyClick(root.get(), Qt::Key_Shift);
        for (int i = 0; i < 300; ++i) {
            QWidget* t = target();
            if (t && QApplication::focusWidget() == t) return true;
            RealInput::key(root.get(), Qt::Key_Tab);
            pump();
        }
        return false;
    }
    void space() { RealInput::key(root.get(), Qt::Key_Space); }
    bool opened(const list_place::Act& a) {
        routeAll();
        a.before(svc);
        svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"items":[]})")));
        Answer held;
        held.stallBeforeHead = true;
        svc.on(a.method, a.path, held);
        open(1180, a.tab, 900);
        return wait([&] { return a.acting(root.get()) != nullptr; });
    }
    // Presses the acting control by keys until its request is held: the
    // question answered by Return, an edit typed and saved.
    QWidget* pressUntilHeld(const list_place::Act& a) {
        space();
        if (a.asks) {
            if (!wait([&] { return asks() != nullptr; })) return nullptr;
            RealInput::key(root.get(), Qt::Key_Return);
        }
        if (a.tabsToSave > 0) {
            for (Qt::Key k : a.typed) RealInput::key(root.get(), k);
            for (int i = 0; i < a.tabsToSave; ++i) RealInput::key(root.get(), Qt::Key_Tab);
            space();
        }
        if (!wait([&] { return !svc.requestsTo(a.method, a.path).isEmpty(); })) return nullptr;
        pump();
        return QApplication::focusWidget();
    }
    // Whether `w` belongs to the question's layer.
    bool inQuestion(QWidget* w) const {
        if (!w) return false;
        for (AskLayer* layer : root->findChildren<AskLayer*>())
            if (layer == w || layer->isAncestorOf(w)) return true;
        return false;
    }
};

class ListPlaceAct : public ListPlace, public ::testing::WithParamInterface<int> {};

TEST_P(ListPlaceAct, KeepsTheFocusThroughItsRequest) {
    const list_place::Act a = list_place::acts().at(GetParam());
    SCOPED_TRACE(a.name);
    ASSERT_TRUE(opened(a));
    ASSERT_TRUE(tabTo([&] { return a.acting(root.get()); })) << "Tab never reached the control";
    const QString acting = list_place::readAs(QApplication::focusWidget());

    FocusHeard heard;
    QPointer<QWidget> pressed = pressUntilHeld(a);
    ASSERT_TRUE(pressed) << "the request was not sent";
    QString held;
    if (a.changes) {
        // While the account changes, the sign of it holds the keyboard and
        // reads as what goes on; a second Space sends nothing.
        auto* shell = list_place::shownIn<AppShell>(root.get());
        ASSERT_TRUE(shell);
        const SheetLayer* sign = shell->changeLayer();
        EXPECT_TRUE(pressed == sign || sign->isAncestorOf(pressed))
            << "the focus is on " << list_place::readAs(pressed).toStdString();
        held = list_place::readAs(pressed);
        EXPECT_EQ(held, QString::fromUtf8("Переключаем ключ…"));
        space();
        pump();
        EXPECT_EQ(QApplication::focusWidget(), pressed.data());
    } else {
        // While it runs: the pressed control keeps the focus, reads as busy
        // and unavailable, and a second Space sends nothing.
        auto* button = qobject_cast<ShellButton*>(pressed.data());
        ASSERT_TRUE(button) << "the focus is on " << list_place::readAs(pressed).toStdString();
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->state().busy);
        EXPECT_TRUE(read->state().disabled);
        EXPECT_TRUE(read->state().focused);
        held = list_place::readAs(button);
        space();
        pump();
        EXPECT_EQ(QApplication::focusWidget(), button);
    }

    a.after(svc);
    svc.answerHeld(a.answer);
    QWidget* landing = nullptr;
    ASSERT_TRUE(wait([&] {
        pump();
        landing = a.landing(root.get());
        return landing && QApplication::focusWidget() == landing && !list_place::busy(landing);
    })) << "the focus is on " << list_place::readAs(QApplication::focusWidget()).toStdString() << " "
;
    EXPECT_TRUE(list_place::inView(landing));
    EXPECT_EQ(svc.requestsTo(a.method, a.path).size(), 1);
    // A window the place waited on reads as waiting no longer.
    for (QWidget* w = landing; w; w = w->parentWidget())
        EXPECT_FALSE(list_place::busy(w)) << w->metaObject()->className() << " still reads as busy";
    // A reader heard the control pressed (again after a question, and
    // anything typed), the question, and where the focus landed: nothing
    // passed on the way.
    const QString landed = list_place::readAs(landing);
    for (const FocusHeard::Told& t : heard.told()) {
        // The question, gone with the window it was asked in after a restart.
        const bool question = a.asks && (inQuestion(t.widget) || t.role == QAccessible::Dialog);
        const bool editing = a.tabsToSave > 0 && !t.name.isEmpty() && t.role != QAccessible::PushButton;
        // The new window itself, where the place waits for its list, read as
        // the wait it is: never as a nameless panel.
        const bool frame = t.widget && t.widget->inherits("tavlen::AppShell") && !t.name.isEmpty();
        EXPECT_TRUE(t.name == acting || t.name == held || t.name == landed || question || editing ||
                    frame)
            << "a reader was told of " << t.name.toStdString() << " on the way";
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, ListPlaceAct, ::testing::Range(0, int(list_place::acts().size())),
                         [](const ::testing::TestParamInfo<int>& i) {
                             QString n = QString::fromUtf8(list_place::acts().at(i.param).name);
                             n.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return n.toStdString();
                         });

// A request the service refuses (or answers with what does not parse) leaves
// the focus where it was, on the control that acted, and says why.
struct ListPlaceFailing {
    const char* name;
    int act;
    Answer answer;
    friend void PrintTo(const ListPlaceFailing& f, std::ostream* out) { *out << f.name; }
};

class ListPlaceFails : public ListPlace, public ::testing::WithParamInterface<ListPlaceFailing> {};

TEST_P(ListPlaceFails, LeavesTheFocusOnTheControlThatActed) {
    const list_place::Act a = list_place::acts().at(GetParam().act);
    ASSERT_TRUE(opened(a));
    ASSERT_TRUE(tabTo([&] { return a.acting(root.get()); })) << "Tab never reached the control";
    const QString acting = list_place::readAs(QApplication::focusWidget());
    ASSERT_TRUE(pressUntilHeld(a));
    FocusHeard heard;
    toasts.clear();
    svc.answerHeld(GetParam().answer);
    ASSERT_TRUE(toasts.waitFor([](const Toast& t) { return !t.ok; }));
    ASSERT_TRUE(wait([&] {
        pump();
        return QApplication::focusWidget() && !list_place::busy(QApplication::focusWidget());
    })) << "the focus is on " << list_place::readAs(QApplication::focusWidget()).toStdString();
    QWidget* now = QApplication::focusWidget();
    EXPECT_EQ(list_place::readAs(now), acting);
    EXPECT_EQ(now, a.acting(root.get()));
    EXPECT_TRUE(list_place::inView(now));
    for (const FocusHeard::Told& t : heard.told())
        EXPECT_EQ(t.name, acting) << "a reader was told of " << t.name.toStdString() << " on the way";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListPlaceFails,
    ::testing::Values(
        ListPlaceFailing{"UnlinkAKeyRefused", 0, Answer::json(500, QByteArray(R"({"error":"x","message":"No"})"))},
        ListPlaceFailing{"EndASessionRefused", 3,
                         Answer::json(500, QByteArray(R"({"error":"x","message":"Try later"})"))},
        ListPlaceFailing{"ForgetAFactRefused", 6, Answer::json(503, QByteArray(R"({"error":"x","message":"Busy"})"))},
        ListPlaceFailing{"DeleteAProviderCutReply", 4, Answer::json(200, QByteArray(R"({"items":[)"))}),
    [](const ::testing::TestParamInfo<ListPlaceFailing>& i) { return std::string(i.param.name); });
