// A plugin switch the service did not take: the toast names the switch that
// failed and gives the service's own words (or the status it refused with);
// "try again" stays only for a failure where another try can work, with the
// reason beside it. The switch goes back either way.
#include "design/t_switch.h"
#include "ext_fixture.h"
#include "extensions/plugins_grid.h"

namespace {
class PluginRefusal : public ExtFixture {};
}  // namespace

TEST_F(PluginRefusal, TheToastSaysWhatFailedInTheServicesWords) {
    ext->records["frontend"] = record("frontend", "plugin", true);
    const struct {
        const char* id;
        Answer answer;
        const char* title;
        const char* detail;
    } cases[] = {
        {"backend", Answer::json(403, R"({"error":"plan","message":"Плагины недоступны на вашем тарифе"})"),
         "Плагин не включён", "Плагины недоступны на вашем тарифе"},
        {"backend", Answer::json(403, R"({"error":"plan"})"), "Плагин не включён",
         "Сервис отклонил запрос: ошибка 403."},
        {"frontend", Answer::json(422, R"({"error":"bad","message":"Плагин нужен другому плагину"})"),
         "Плагин не выключен", "Плагин нужен другому плагину"},
        {"backend", Answer::json(503, R"({"error":"busy","message":"Сервис перегружен"})"),
         "Не удалось сохранить. Попробуйте ещё раз.", "Сервис перегружен"},
    };
    ExtensionsPage* page = open();
    ASSERT_TRUE(page && page->plugins());
    PluginsGrid* grid = page->plugins();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        store->setToast(std::nullopt);
        svc.on("PUT", QByteArray("/api/extensions/") + c.id, c.answer);
        const bool was = page->ext().item(c.id) && page->ext().item(c.id)->enabled;
        click(grid->toggleOf(c.id));
        ASSERT_TRUE(waitUntil([&] { return store->toast().has_value() && !grid->busy(c.id); }));
        EXPECT_EQ(store->toast()->text.toStdString(), c.title);
        EXPECT_EQ(store->toast()->detail.value_or(QString()).toStdString(), c.detail);
        EXPECT_FALSE(store->toast()->ok);
        pump();
        ASSERT_TRUE(grid->toggleOf(c.id));
        EXPECT_EQ(grid->toggleOf(c.id)->isOn(), was);
    }
}
