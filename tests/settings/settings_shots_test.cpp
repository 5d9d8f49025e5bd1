// Every tab of the settings page in demo mode at the widths users meet, in
// both themes: nothing outside its parent, and a picture of each.
#include <QAbstractScrollArea>
#include <QScrollArea>

#include "design/page_scroll.h"
#include "settings_fixture.h"

using namespace tavlen;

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
                EXPECT_LE(content->minimumSizeHint().width(), scroll->viewport()->width() + 1);
                const QStringList out = overflowing(content);
                EXPECT_TRUE(out.isEmpty()) << out.join("\n").toStdString();
                content->grab().toImage().save(
                    shotPath(QStringLiteral("settings_%1_%2_%3").arg(tab.name, theme).arg(width)));
                root.reset();
            }
        }
    }
    qunsetenv("TAVLEN_DEMO");
}
