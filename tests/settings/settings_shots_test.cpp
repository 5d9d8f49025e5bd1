// Every tab of the settings page in demo mode at the widths users meet, in
// both themes: nothing outside its parent, and a picture of each.
#include <QAbstractScrollArea>
#include <QScrollArea>

#include "design/page_scroll.h"
#include "design/pill_flow.h"
#include "settings/provider_row.h"
#include "settings/providers_section.h"
#include "settings/runs_text.h"
#include "settings_fixture.h"
#include "support/real_input.h"

using namespace tavlen;

// Opens the settings page at several window widths in both themes, waits for its data, checks that
// nothing sticks out and saves a picture of the result. One test walks the tabs; the other serves
// canned provider data and works the page with clicks, keys and the pointer. Theme and replies are
// set before open(), and root is reset after a round so the next starts from a fresh window.
class SettingsShotsTest : public SettingsFixture {};

TEST_F(SettingsShotsTest, EveryTabAtEveryWidthInBothThemes) {
    qputenv("TAVLEN_DEMO", "1");
    const struct {
        const char* sub;
        const char* name;
    } tabs[] = {{"", "account"}, {"providers", "providers"}, {"security", "security"}, {"data", "data"}};
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 900, 768, 700, 640, 600, 400}) {
            for (const auto& tab : tabs) {
                SCOPED_TRACE(std::string(theme) + " " + std::to_string(width) + " " + tab.name);
                SettingsPage* page = open(width, tab.sub, 800);
                ASSERT_TRUE(page);
                ASSERT_TRUE(wait([&] { return page->state().sec().has_value(); }));
                pump();
                auto* scroll = page->findChild<PageScroll*>();
                ASSERT_TRUE(scroll);
                QWidget* content = scroll->widget();
                // One pixel of slack: with a viewport of 600 a minimum width of 601 passes and 602
                // fails.
                EXPECT_LE(content->minimumSizeHint().width(), scroll->viewport()->width() + 1);
                const QStringList out = overflowing(content);
                EXPECT_TRUE(out.isEmpty()) << out.join("\n").toStdString();
                // Grabbing the scrolled content, not the window, puts the parts out of view in the
                // picture too.
                content->grab().toImage().save(
                    shotPath(QStringLiteral("settings_%1_%2_%3").arg(tab.name, theme).arg(width)));
                root.reset();
            }
        }
    }
    qunsetenv("TAVLEN_DEMO");
}

// An own provider with three hundred models, its list open, the keyboard
// on one pill and the pointer over another: the pills stay inside the row,
// the list within its height, and each width is rendered to a PNG.
TEST_F(SettingsShotsTest, AProviderWithManyModels) {
    QJsonArray models;
    // One to seven trailing x's vary the name lengths: model 0 ends in one, model 6 in seven,
    // model 7 in one again.
    for (int i = 0; i < 300; ++i)
        models.append(QJsonObject{{"name", QString("model-%1-%2").arg(i).arg(QString(i % 7 + 1, 'x'))},
                                  {"id", QString("my-1/model-%1").arg(i)}});
    const QJsonObject provider{{"id", 1},        {"name", "Mine"},     {"kind", "openai"},
                               {"base", "https://llm.example/v1"},     {"key_hint", "…abcd"},
                               {"models", models}, {"image_models", QJsonArray{}}};
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 768, 600}) {
            SCOPED_TRACE(std::string(theme) + " " + std::to_string(width));
            routeAll();
            svc.on("GET", "/api/providers", Answer::json(200, QJsonObject{{"items", QJsonArray{provider}}, {"max", 10}}));
            svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"data":[]})")));
            store->setModel("my-1/model-4");
            SettingsPage* page = open(width, "providers", 800);
            ASSERT_TRUE(page);
            // The section, its list and its rows are checked in turn, because rows()[0] below
            // needs at least one row.
            ASSERT_TRUE(wait([&] {
                auto* s = find<ProvidersSection>();
                return s && s->list().has_value() && !s->rows().isEmpty();
            }));
            pump();
            ProviderRow* row = find<ProvidersSection>()->rows()[0];
            RealInput::click(row->countButton());
            pump();
            PillFlow* pills = row->models();
            ASSERT_TRUE(pills->isVisible());
            // QApplication::focusWidget() is null while no window is active, so the loop below
            // relies on this.
            QApplication::setActiveWindow(root.get());
            // Sends at least one Tab even if the pills already have the focus, so that it arrives
            // by keyboard. After 80 presses it gives up, and the assertion fails instead of the
            // test hanging.
            for (int i = 0; i == 0 || (i < 80 && QApplication::focusWidget() != pills); ++i) RealInput::key(root.get(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), pills);
            RealInput::key(pills, Qt::Key_Right);
            EXPECT_TRUE(pills->focusRingShown());
            auto* scroll = page->findChild<PageScroll*>();
            const QPoint over = pills->pillRect(1).center().toPoint();
            const QPoint inPage = pills->mapTo(scroll->widget(), over);
            scroll->ensureVisible(inPage.x(), inPage.y(), 0, 200);
            pump();
            // The window position is worked out after the scroll, which can move the pills; an
            // earlier one could miss the pill.
            QTest::mouseMove(RealInput::windowOf(pills), RealInput::inWindow(pills, over));
            pump();
            EXPECT_LE(row->list()->height(), int(ProviderRow::kListMax));
            const QStringList out = overflowing(scroll->widget());
            EXPECT_TRUE(out.isEmpty()) << out.join("\n").toStdString();
            root->grab().toImage().save(shotPath(QStringLiteral("settings_provider_many_%1_%2").arg(theme).arg(width)));
            root.reset();
        }
    }
}
