// Where the keyboard is after an action taken by keys on the extension and
// connect pages: each action rebuilds what holds the focused control, and
// the focus must land where a reader expects (the same switch, or the new
// step's first control), be heard there and nowhere else on the way, and,
// where nothing new came into view, leave the page where it was.
#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>

#include "connect/connect_model_step.h"
#include "connect/connect_page.h"
#include "connect/connect_tool_step.h"
#include "connect/pick_card.h"
#include "design/t_switch.h"
#include "ext_fixture.h"
#include "extensions/card_shell.h"
#include "extensions/connector_sheet.h"
#include "extensions/connectors_grid.h"
#include "extensions/plugins_grid.h"
#include "extensions/skills_grid.h"
#include "service/cabinet.h"
#include "support/focus_heard.h"
#include "support/widget_probe.h"

namespace {

using WidgetProbe::inView;
const auto heardName = WidgetProbe::readAs;

// The scroll positions of the areas around `w`, the innermost first.
QList<int> scrolls(QWidget* w) {
    QList<int> out;
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) out << area->verticalScrollBar()->value();
    return out;
}

class KeyboardPlace : public ExtFixture {
protected:
    // Tab as a user does until `target()` has the focus.
    bool tabTo(const std::function<QWidget*()>& target) {
        QTest::keyClick(root.get(), Qt::Key_Shift);
        for (int i = 0; i < 300; ++i) {
            if (QWidget* t = target(); t && QApplication::focusWidget() == t) return true;
            RealInput::key(root.get(), Qt::Key_Tab);
            pump();
        }
        return false;
    }

    ConnectPage* openConnect(int width) {
        store->setPhase(Store::Phase::signedIn);
        root = std::make_unique<AppRoot>(*store);
        root->resize(width, 780);
        root->show();
        QApplication::setActiveWindow(root.get());
        store->go(Page::connect);
        settle();
        pump();
        return root->findChild<ConnectPage*>();
    }
};

}  // namespace

TEST_F(KeyboardPlace, AfterAnActionByKeysTheFocusLandsWhereAReaderExpects) {
    ext->records["web"] = record("web", "connector", true, true, 2);
    const auto model = [](const char* id, const char* provider) {
        ModelInfo m;
        m.id = id;
        m.provider = QString(provider);
        return m;
    };
    store->setModels({model("claude-sonnet-4-5", "anthropic"), model("gpt-5", "openai")});
    store->setModel("claude-sonnet-4-5");

    ExtensionsPage* page = nullptr;
    ConnectPage* connect = nullptr;
    ConnectorSheet* conn = nullptr;
    QString skill, chosen;
    int width = 1180;
    // Whether the item was on before the key: the rows run at each width
    // against the same service, so a switch may start either way.
    bool wasOn = false;
    const auto on = [&](const QString& id) { return page->ext().item(id) && page->ext().item(id)->enabled; };
    const auto toolStep = [&] { return connect ? dynamic_cast<ConnectToolStep*>(connect->currentStep()) : nullptr; };
    const auto modelStep = [&] { return connect ? dynamic_cast<ConnectModelStep*>(connect->currentStep()) : nullptr; };
    const auto claudeCard = [&]() -> QWidget* { return toolStep() ? toolStep()->card("claude") : nullptr; };
    // The model step's first control: its first card.
    const auto firstOfModels = [&]() -> QWidget* {
        return modelStep() && !modelStep()->cards().isEmpty() ? modelStep()->cards().first() : nullptr;
    };
    const auto modelCard = [&]() -> QWidget* {
        if (modelStep())
            for (PickCard* c : modelStep()->cards())
                if (c->objectName() == chosen && c->isVisible()) return c;
        return nullptr;
    };
    const auto openTools = [&] {
        connect = openConnect(width);
        if (connect && connect->step() != ConnectStep::tool) {
            connect->go(ConnectStep::tool);
            pump();
        }
        return claudeCard();
    };

    // The connectors tab with the web connector's sheet opened from its card by keys.
    const auto openWebSheet = [&] {
        page = open(width, "connectors");
        if (!page || !page->connectors() || !tabTo([&] { return page->connectors()->card("web"); }))
            return false;
        RealInput::key(root.get(), Qt::Key_Return);
        return waitUntil([&] { return (conn = sheet<ConnectorSheet>()) != nullptr; });
    };
    const struct Row {
        const char* name;
        Qt::Key key;
        // Opens the window where the action is taken; gives the control
        // Tab goes to before the key.
        std::function<QWidget*()> open;
        std::function<bool()> done;
        // Where the focus must be once the action is done.
        std::function<QWidget*()> focus;
        // Whether the page must stay where it was: nothing new comes into view.
        bool keepsScroll;
    } rows[] = {
        {"a tool card by Return", Qt::Key_Return, openTools,
         [&] { return connect->step() == ConnectStep::model && modelStep(); }, firstOfModels, false},
        {"a tool card by Space", Qt::Key_Space, openTools,
         [&] { return connect->step() == ConnectStep::model && modelStep(); }, firstOfModels, false},
        {"back to the tools by Return", Qt::Key_Return,
         [&]() -> QWidget* {
             openTools();
             if (!tabTo(claudeCard)) return nullptr;
             RealInput::key(root.get(), Qt::Key_Return);
             if (!waitUntil([&] { return modelStep() != nullptr; })) return nullptr;
             return connect->backButton();
         },
         [&] { return connect->step() == ConnectStep::tool && toolStep(); }, claudeCard, false},
        {"a model card by Space", Qt::Key_Space,
         [&]() -> QWidget* {
             openTools();
             if (!tabTo(claudeCard)) return nullptr;
             RealInput::key(root.get(), Qt::Key_Return);
             if (!waitUntil([&] { return modelStep() != nullptr; })) return nullptr;
             chosen = store->model() == "gpt-5" ? "claude-sonnet-4-5" : "gpt-5";
             pump();
             return modelCard();
         },
         [&] { return store->model() == chosen; }, modelCard, true},
        {"a skill's switch", Qt::Key_Space,
         [&]() -> QWidget* {
             page = open(width, "skills");
             if (!page || !page->skills()) return nullptr;
             skill = page->skills()->order().value(5);
             wasOn = on(skill);
             return page->skills()->toggleOf(skill);
         },
         [&] { return on(skill) != wasOn; }, [&] { return page->skills()->toggleOf(skill); }, true},
        {"a plugin's switch", Qt::Key_Space,
         [&]() -> QWidget* {
             page = open(width);
             if (!page || !page->plugins()) return nullptr;
             wasOn = on("backend");
             return page->plugins()->toggleOf("backend");
         },
         [&] { return !page->plugins()->busy("backend") && on("backend") != wasOn; },
         [&] { return page->plugins()->toggleOf("backend"); }, true},
        {"the connector sheet's switch", Qt::Key_Space,
         [&]() -> QWidget* {
             if (!openWebSheet()) return nullptr;
             wasOn = on("web");
             return conn->onSwitch();
         },
         [&] { return on("web") != wasOn; }, [&] { return conn ? conn->onSwitch() : nullptr; }, true},
        {"the connector sheet closed by Escape from its switch", Qt::Key_Escape,
         [&]() -> QWidget* {
             if (!openWebSheet()) return nullptr;
             return conn->onSwitch();
         },
         [&] { return sheet<ConnectorSheet>() == nullptr; },
         [&] { return page->connectors()->card("web"); }, true},
    };

    // As wide as a desktop, and as narrow as a phone-sized window, where the
    // side panel folds away and the cards stand in one column.
    for (const int w : {1180, 560})
        for (const Row& row : rows) {
            width = w;
            SCOPED_TRACE(QString("%1 at %2").arg(row.name).arg(w).toStdString());
            QWidget* target = row.open();
            ASSERT_TRUE(target) << "the window did not open where the action is";
            ASSERT_TRUE(tabTo([&] { return target; })) << "Tab never reached it";
            const QList<int> before = scrolls(target);

            FocusHeard heard;
            RealInput::key(root.get(), row.key);
            ASSERT_TRUE(waitUntil([&] {
                pump();
                return row.done();
            })) << "the key did nothing";
            pump();

            QWidget* expected = row.focus();
            ASSERT_TRUE(expected);
            const QString name = heardName(expected);
            ASSERT_FALSE(name.isEmpty());
            EXPECT_EQ(QApplication::focusWidget(), expected)
                << "the focus is on " << heardName(QApplication::focusWidget()).toStdString();
            EXPECT_TRUE(inView(expected));
            ASSERT_FALSE(heard.told().isEmpty());
            EXPECT_EQ(heard.told().last().widget, expected);
            EXPECT_EQ(heard.told().last().name.toStdString(), name.toStdString());
            // The very control it lands on, never one of the same name that
            // went a moment later (a list built again on the way).
            for (const FocusHeard::Told& t : heard.told())
                EXPECT_EQ(t.widget.data(), expected)
                    << "a reader was told of «" << t.name.toStdString() << "» on the way, "
                    << (t.widget ? "another control" : "a control gone since");
            if (row.keepsScroll) EXPECT_EQ(scrolls(expected), before) << "the page moved";
            shoot(QString("keyboard-place-%1-%2").arg(QString(row.name).remove('\'').replace(' ', '-')).arg(w));

            root.reset();
            page = nullptr;
            connect = nullptr;
            conn = nullptr;
            pump();
        }
}

// A skill's switch pressed over and over while the service answers each
// press only after the next one: each press builds the grid once, so a
// reader hears the switch the keyboard lands on and nothing else, and the
// reply to the press before, come meanwhile, neither undoes the newer press
// nor builds the grid again.
TEST_F(KeyboardPlace, ASkillsSwitchPressedAgainAndAgainIsHeardOnlyWhereItLands) {
    // Held records: a switch shows a press at once only for a record it has.
    for (const Cabinet::Skill& s : Cabinet::shared().skills) ext->records[s.id] = record(s.id, "skill", false);
    ExtensionsPage* page = open(1180, "skills");
    ASSERT_TRUE(page && page->skills());
    const QString skill = page->skills()->order().value(5);
    ASSERT_FALSE(skill.isEmpty());
    const auto on = [&] { return page->ext().item(skill) && page->ext().item(skill)->enabled; };
    ASSERT_TRUE(tabTo([&] { return page->skills()->toggleOf(skill); })) << "Tab never reached the switch";
    holdWrites(skill);
    for (int press = 0; press < 6; ++press) {
        SCOPED_TRACE(press);
        const bool was = on();
        FocusHeard heard;
        RealInput::key(root.get(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] {
            pump();
            return on() != was;
        })) << "the key did nothing";
        pump();
        if (press > 0) ASSERT_TRUE(takeReply(page->ext(), skill)) << "the reply to the press before never came";
        pump();
        QWidget* now = page->skills()->toggleOf(skill);
        ASSERT_TRUE(now);
        EXPECT_EQ(on(), !was) << "the reply to the press before undid this one";
        EXPECT_EQ(QApplication::focusWidget(), now);
        for (const FocusHeard::Told& t : heard.told())
            EXPECT_EQ(t.widget.data(), now) << "a reader was told of «" << t.name.toStdString() << "» on the way, "
                                            << (t.widget ? "another control" : "a control gone since");
    }
    const bool last = on();
    ASSERT_TRUE(takeReply(page->ext(), skill));
    EXPECT_EQ(on(), last);
    EXPECT_EQ(ext->records.value(skill)["enabled"].toBool(), last) << "the service kept another press than the last";
}
