// A skill or plugin switch the service did not take, clicked on the
// Extensions page: the notice names the switch that failed and gives the
// service's own words, or the status it refused with (with the advice to
// try later, once, where another try can work). The switch goes back
// either way.
#include "design/t_switch.h"
#include "ext_fixture.h"
#include "extensions/plugins_grid.h"
#include "extensions/skills_grid.h"

namespace {
class SwitchRefusal : public ExtFixture {};

struct Refusal {
    const char* id;
    Answer answer;
    const char* title;
    const char* detail;
};
}  // namespace

TEST_F(SwitchRefusal, TheToastSaysWhatFailedInTheServicesWords) {
    // The starting state decides the titles: tests and frontend are on, so a click tries to turn
    // them off, while devops is off, and backend, which gets no record here, is expected to be off
    // too.
    ext->records["tests"] = record("tests", "skill", true);
    ext->records["devops"] = record("devops", "skill", false);
    ext->records["frontend"] = record("frontend", "plugin", true);
    // An empty tab name stands for the plugins, and the code below branches on its first
    // character.
    const struct {
        const char* tab;
        std::vector<Refusal> cases;
    } kinds[] = {
        {"skills",
         {
             {"tests", Answer::json(403, R"({"error":"plan","message":"Навыки недоступны на вашем тарифе"})"),
              "Скил не выключен", "Навыки недоступны на вашем тарифе"},
             {"tests", Answer::json(403, R"({"error":"plan"})"), "Скил не выключен",
              "Сервис отклонил запрос: ошибка 403."},
             {"devops", Answer::json(422, R"({"error":"bad","message":"Сначала подключите GitHub"})"),
              "Скил не включён", "Сначала подключите GitHub"},
             {"devops", Answer::json(503, R"({"error":"busy","message":"Сервис перегружен"})"),
              "Скил не включён", "Сервис перегружен"},
         }},
        {"",
         {
             {"backend", Answer::json(403, R"({"error":"plan","message":"Плагины недоступны на вашем тарифе"})"),
              "Плагин не включён", "Плагины недоступны на вашем тарифе"},
             {"backend", Answer::json(403, R"({"error":"plan"})"), "Плагин не включён",
              "Сервис отклонил запрос: ошибка 403."},
             {"frontend", Answer::json(422, R"({"error":"bad","message":"Плагин нужен другому плагину"})"),
              "Плагин не выключен", "Плагин нужен другому плагину"},
             {"backend", Answer::json(503, R"({"error":"busy","message":"Сервис перегружен"})"),
              "Плагин не включён", "Сервис перегружен"},
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(*kind.tab ? kind.tab : "plugins");
        ExtensionsPage* page = open(1180, QString::fromLatin1(kind.tab));
        // Finds the switch anew on every call, so the check after a refusal reads the one on the
        // page then, not a pointer kept from before the click. It uses page unchecked, so call it
        // only after the assertion below.
        const auto toggle = [&](const char* id) -> TSwitch* {
            return *kind.tab ? page->skills()->toggleOf(id) : page->plugins()->toggleOf(id);
        };
        // The two grids are different pointer types; casting one to QWidget lets the conditional
        // convert the other.
        ASSERT_TRUE(page && (*kind.tab ? static_cast<QWidget*>(page->skills()) : page->plugins()));
        for (const Refusal& c : kind.cases) {
            SCOPED_TRACE(c.detail);
            store->setToast(std::nullopt);  // off the screen too
            // Without this a toast left from the case before could be taken for the answer to this
            // click.
            toasts.clear();
            svc.on("PUT", QByteArray("/api/extensions/") + c.id, c.answer);
            // An item the page does not know counts as off.
            const bool was = page->ext().item(c.id) && page->ext().item(c.id)->enabled;
            click(toggle(c.id));
            const std::optional<Toast> told = toasts.waitForNext();
            ASSERT_TRUE(told);
            // Only the plugins grid is asked whether it is busy; for skills the condition holds at
            // once.
            ASSERT_TRUE(waitUntil([&] { return *kind.tab || !page->plugins()->busy(c.id); }));
            EXPECT_EQ(told->text.toStdString(), c.title);
            EXPECT_EQ(told->detail.value_or(QString()).toStdString(), c.detail);
            EXPECT_FALSE(told->ok);
            pump();
            ASSERT_TRUE(toggle(c.id));
            // Later rows rely on this too: tests is refused twice, and its second title is right
            // only if the switch went back to on.
            EXPECT_EQ(toggle(c.id)->isOn(), was);
        }
    }
}
