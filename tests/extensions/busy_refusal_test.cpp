// A skill or plugin switch the service answers with a bare 503, clicked on
// the Extensions page: the notice names the switch that failed, and the
// advice to try again comes once, with the status.
#include "design/t_switch.h"
#include "ext_fixture.h"
#include "extensions/plugins_grid.h"
#include "extensions/skills_grid.h"

namespace {
class BusyRefusal : public ExtFixture {};
}  // namespace

// The rows share one fixture, so each clears the notices left by the row before it and sets its
// own reply for its own id.
TEST_F(BusyRefusal, NamesTheSwitchAndAdvisesOnce) {
    // These flags decide which way each click goes: "frontend" and "tests" start on, so their
    // titles speak of switching off, while "devops" starts off.
    ext->records["frontend"] = record("frontend", "plugin", true);
    ext->records["tests"] = record("tests", "skill", true);
    ext->records["devops"] = record("devops", "skill", false);
    const struct {
        const char* tab;  // "" for the plugins
        const char* id;
        Answer answer;
        const char* title;
    } cases[] = {
        {"", "backend", Answer::empty(503), "Плагин не включён"},
        {"", "frontend", Answer::json(503, R"({"error":"unavailable"})"), "Плагин не выключен"},
        {"skills", "devops", Answer::empty(503), "Скил не включён"},
        {"skills", "tests", Answer::json(503, R"({"error":"unavailable"})"), "Скил не выключен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ExtensionsPage* page = open(1180, QString::fromLatin1(c.tab));
        const bool skill = *c.tab;
        // Looked up anew at each use, so the last check reads the switch the page holds after the
        // refusal, not a pointer taken before it.
        const auto toggle = [&]() -> TSwitch* {
            return skill ? page->skills()->toggleOf(c.id) : page->plugins()->toggleOf(c.id);
        };
        ASSERT_TRUE(page && (skill ? static_cast<QWidget*>(page->skills()) : page->plugins()));
        store->setToast(std::nullopt);
        toasts.clear();
        svc.on("PUT", QByteArray("/api/extensions/") + c.id, c.answer);
        // Read before the click, as the state to come back to; an id the page has no item for
        // counts as off.
        const bool was = page->ext().item(c.id) && page->ext().item(c.id)->enabled;
        click(toggle());
        const std::optional<Toast> told = toasts.waitForNext();
        ASSERT_TRUE(told);
        // Only a plugin has a busy state to wait out here; for a skill the condition holds at
        // once.
        ASSERT_TRUE(waitUntil([&] { return skill || !page->plugins()->busy(c.id); }));
        const QString detail = told->detail.value_or(QString());
        EXPECT_EQ(told->text.toStdString(), c.title);
        EXPECT_EQ(detail.toStdString(), "Сервис ответил ошибкой 503. Попробуйте чуть позже.");
        // Title and detail are counted together, so advice repeated in the title would make 2;
        // case is ignored because the detail's sentence starts with a capital.
        EXPECT_EQ((told->text + QLatin1Char(' ') + detail).count(QStringLiteral("попробуйте"), Qt::CaseInsensitive), 1);
        EXPECT_FALSE(told->ok);
        pump();
        ASSERT_TRUE(toggle());
        EXPECT_EQ(toggle()->isOn(), was) << "the switch went back";
    }
}
