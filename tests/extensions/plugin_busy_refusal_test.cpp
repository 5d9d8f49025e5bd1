// A plugin switch the service answers with a bare 503, clicked on the
// Extensions page: the notice names the switch that failed, and the advice
// to try again comes once, with the status.
#include "design/t_switch.h"
#include "ext_fixture.h"
#include "extensions/plugins_grid.h"

namespace {
class PluginBusyRefusal : public ExtFixture {};
}  // namespace

TEST_F(PluginBusyRefusal, NamesTheSwitchAndAdvisesOnce) {
    ext->records["frontend"] = record("frontend", "plugin", true);
    const struct {
        const char* id;
        Answer answer;
        const char* title;
    } cases[] = {
        {"backend", Answer::empty(503), "Плагин не включён"},
        {"frontend", Answer::json(503, R"({"error":"unavailable"})"), "Плагин не выключен"},
    };
    ExtensionsPage* page = open(1180);
    ASSERT_TRUE(page && page->plugins());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        store->setToast(std::nullopt);
        svc.on("PUT", QByteArray("/api/extensions/") + c.id, c.answer);
        const bool was = page->ext().item(c.id) && page->ext().item(c.id)->enabled;
        click(page->plugins()->toggleOf(c.id));
        ASSERT_TRUE(waitUntil([&] { return store->toast().has_value() && !page->plugins()->busy(c.id); }));
        const QString title = store->toast()->text;
        const QString detail = store->toast()->detail.value_or(QString());
        EXPECT_EQ(title.toStdString(), c.title);
        EXPECT_EQ(detail.toStdString(), "Сервис ответил ошибкой 503. Попробуйте чуть позже.");
        EXPECT_EQ((title + QLatin1Char(' ') + detail).count(QStringLiteral("попробуйте"), Qt::CaseInsensitive), 1);
        EXPECT_FALSE(store->toast()->ok);
        pump();
        ASSERT_TRUE(page->plugins()->toggleOf(c.id));
        EXPECT_EQ(page->plugins()->toggleOf(c.id)->isOn(), was) << "the switch went back";
    }
}
