// A skill switch the service did not take, clicked on the Extensions page:
// a refusal names the switch that failed and gives the service's own words
// (or the status it refused with) instead of "try again"; a failure worth
// another try keeps saying so, with the reason beside it. The switch goes
// back either way.
#include "ext_fixture.h"
#include "extensions/skills_grid.h"
#include "design/t_switch.h"

namespace {
class SkillRefusal : public ExtFixture {};
}  // namespace

TEST_F(SkillRefusal, TheToastSaysWhatFailedInTheServicesWords) {
    ext->records["tests"] = record("tests", "skill", true);
    ext->records["devops"] = record("devops", "skill", false);
    const struct {
        const char* id;
        Answer answer;
        const char* title;
        const char* detail;
    } cases[] = {
        {"tests", Answer::json(403, R"({"error":"plan","message":"Навыки недоступны на вашем тарифе"})"),
         "Навык не выключен", "Навыки недоступны на вашем тарифе"},
        {"tests", Answer::json(403, R"({"error":"plan"})"), "Навык не выключен",
         "Сервис отклонил запрос: ошибка 403."},
        {"devops", Answer::json(422, R"({"error":"bad","message":"Сначала подключите GitHub"})"), "Навык не включён",
         "Сначала подключите GitHub"},
        {"devops", Answer::json(503, R"({"error":"busy","message":"Сервис перегружен"})"),
         "Не удалось сохранить. Попробуйте ещё раз.", "Сервис перегружен"},
    };
    ExtensionsPage* page = open(1180, "skills");
    ASSERT_TRUE(page && page->skills());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        store->setToast(std::nullopt);
        svc.on("PUT", QByteArray("/api/extensions/") + c.id, c.answer);
        const bool was = page->ext().item(c.id)->enabled;
        click(page->skills()->toggleOf(c.id));
        ASSERT_TRUE(waitUntil([&] { return store->toast().has_value(); }));
        EXPECT_EQ(store->toast()->text, QString::fromUtf8(c.title));
        EXPECT_EQ(store->toast()->detail.value_or(QString()), QString::fromUtf8(c.detail));
        EXPECT_FALSE(store->toast()->ok);
        pump();
        EXPECT_EQ(page->ext().item(c.id)->enabled, was);
        ASSERT_TRUE(page->skills()->toggleOf(c.id));
        EXPECT_EQ(page->skills()->toggleOf(c.id)->isOn(), was);
    }
}
