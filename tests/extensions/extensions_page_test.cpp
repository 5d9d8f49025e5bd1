// The Extensions page in the real window: tabs, counts, search, the plugin
// switch and the first load, driven by clicks and keys.
#include "design/btn.h"
#include "design/pill.h"
#include "design/t_switch.h"
#include "ext_fixture.h"
#include "extensions/card_shell.h"
#include "extensions/connectors_grid.h"
#include "extensions/create_skill_banner.h"
#include "extensions/ext_store.h"
#include "extensions/plugins_grid.h"
#include "extensions/search_field.h"
#include "extensions/skill_editor.h"
#include "extensions/skills_grid.h"
#include "design/icon_button.h"
#include "service/translation.h"

namespace {

// Checks the page from the outside: a test puts records and failing requests into `ext`, opens the
// window, clicks or types, and reads the result from the page, the store and the notices. Records
// go in before open() so that the first load finds them; the retry test adds one later on purpose.
// The class adds nothing to the fixture and only gives these tests a suite name.
class ExtPage : public ExtFixture {};

}  // namespace

TEST_F(ExtPage, PillsCountWhatIsOnAndSwitchTabs) {
    ext->records["web"] = record("web", "connector", true, true, 2);
    ext->records["notion"] = record("notion", "connector", true, false);  // on but not connected
    ext->records["tests"] = record("tests", "skill", true);
    ext->records["debugging"] = record("debugging", "skill", false);
    ext->records["code-quality"] = record("code-quality", "plugin", true);
    ext->records["dev"] = record("dev", "plugin", true);  // not in the catalog
    ExtensionsPage* page = open();
    ASSERT_TRUE(page);
    const QList<Pill*>& pills = page->pills();
    ASSERT_EQ(pills.size(), 3);
    EXPECT_EQ(pills[0]->title(), QString::fromUtf8("Плагины"));
    // Two records of each kind were seeded and one of each must not count: "dev" is outside the
    // catalog, "notion" is not connected and "debugging" is off. So all three pills show 1.
    EXPECT_EQ(pills[0]->countText(), "1");
    EXPECT_EQ(pills[1]->countText(), "1");
    EXPECT_EQ(pills[2]->countText(), "1");
    EXPECT_TRUE(pills[0]->active());
    ASSERT_TRUE(page->plugins());
    ASSERT_TRUE(page->banner());

    // Typed before the tab changes, so the checks below can tell that the query outlives the
    // switch and already filters the new grid.
    type(page->searchField()->editor(), "review");
    click(pills[1]);
    EXPECT_EQ(store->subPage(), "connectors");
    EXPECT_TRUE(pills[1]->active());
    ASSERT_TRUE(page->connectors());
    EXPECT_FALSE(page->banner());
    EXPECT_EQ(page->query(), "review");  // the search text stays across tabs
    // "review" names no connector: only the add tile is left.
    EXPECT_EQ(page->connectors()->order(), QStringList{"+mcp"});
}

TEST_F(ExtPage, ConnectedConnectorsComeFirstInCatalogOrder) {
    const auto& cs = Cabinet::shared().connectors;
    // Seeded as 8, 4, 2 but expected as 4, 8: catalog position decides, not the order of seeding.
    // Number 2 is on without a connection, so it does not join the front group.
    ext->records[cs[8].id] = record(cs[8].id, "connector", true, true);
    ext->records[cs[4].id] = record(cs[4].id, "connector", true, true);
    ext->records[cs[2].id] = record(cs[2].id, "connector", true, false);
    // "mcp-b" is connected and "mcp-a" is not, yet "mcp-a" is expected first below: among the
    // user's own servers a connection gives no precedence.
    ext->records["mcp-b"] = record("mcp-b", "connector", true, true, 1, {{"server", "Beta"}});
    ext->records["mcp-a"] =
        record("mcp-a", "connector", true, false, 0, {{"name", "Alpha"}, {"url", "https://a.example/mcp"}});
    ExtensionsPage* page = open(1180, "connectors");
    ASSERT_TRUE(page && page->connectors());
    const QStringList order = page->connectors()->order();
    // The 3 are the two own servers and the add tile, which follow the whole catalog; this is why
    // the slice below starts at cs.size().
    ASSERT_EQ(order.size(), cs.size() + 3);
    EXPECT_EQ(order[0], cs[4].id);
    EXPECT_EQ(order[1], cs[8].id);
    EXPECT_EQ(order.mid(cs.size(), 3), (QStringList{"mcp-a", "mcp-b", "+mcp"}));
    // The state is weighed together with the sign-in methods: when off, "oauth" wins here over
    // "none" and an empty list falls back to a token, while a connector that is on gives
    // "Settings" even with a token method.
    EXPECT_EQ(ConnectorsGrid::hintKey("off", {"oauth", "none"}), "Sign in");
    EXPECT_EQ(ConnectorsGrid::hintKey("off", {}), "Token");
    EXPECT_EQ(ConnectorsGrid::hintKey("warn", {"none"}), "No sign-in");
    EXPECT_EQ(ConnectorsGrid::hintKey("on", {"token"}), "Settings");
}

TEST_F(ExtPage, ThePluginSwitchSendsItsRequestsAndToldWhatToConnect) {
    ExtensionsPage* page = open();
    ASSERT_TRUE(page && page->plugins());
    click(page->plugins()->toggleOf("backend"));
    ASSERT_TRUE(toastIs(L("Plugin on: type / in the chat for its commands"), true));
    EXPECT_EQ(toasts.last()->detail.value_or(""),
              L("Connect to use it fully: {list}", {{"list", "PostgreSQL, Supabase"}}));
    EXPECT_TRUE(page->ext().item("backend")->enabled);
    // Turning on the plugin also writes to the skill "sql-expert", and exactly once: a repeated
    // request would fail here as well as a missing one.
    EXPECT_EQ(svc.requestsTo("PUT", "/api/extensions/sql-expert").size(), 1);
    EXPECT_EQ(page->pills()[0]->countText(), "1");
    // The switch is asked for again rather than kept from before the click, because the grid is
    // rebuilt on a change and an older pointer may be gone.
    ASSERT_TRUE(page->plugins()->toggleOf("backend"));
    EXPECT_TRUE(page->plugins()->toggleOf("backend")->isOn());

    // A skill that did not switch makes the switch a failure.
    ext->failing << "PUT devops";
    click(page->plugins()->toggleOf("deploy"));
    // The notice as it was shown: on a loaded machine it may have gone again.
    const auto refused =
        toasts.waitFor([](const Toast& t) { return t.text == L("The plugin was not turned on") && !t.ok; });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->detail.value_or(""), "Сервис недоступен");
    // A refusal must end the waiting state too, or the switch would stay busy after the notice.
    EXPECT_FALSE(page->plugins()->busy("deploy"));
}

TEST_F(ExtPage, AFailedFirstLoadShowsANoticeAndItsRetry) {
    // Set before open(), so it is the first load itself that fails and no grid is built.
    ext->failing << "GET";
    ExtensionsPage* page = open();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->plugins());
    ASSERT_TRUE(page->failure());
    EXPECT_TRUE(page->failure()->isVisible());
    shoot("extensions-failed-dark-1180");
    ext->failing.clear();
    // Added only after the failed load, so the count of 1 at the end can come only from the load
    // that the retry starts.
    ext->records["tests"] = record("tests", "skill", true);
    click(page->retryButton());
    ASSERT_TRUE(waitUntil([&] { return page->plugins() != nullptr; }));
    EXPECT_FALSE(page->failure());
    EXPECT_EQ(page->pills()[2]->countText(), "1");
}

TEST_F(ExtPage, SkillsSwitchAtOnceAndOwnSkillsOpenTheEditor) {
    ext->records["tests"] = record("tests", "skill", true);
    ext->records["my-zz"] = record("my-zz", "skill", true, false, 0, {{"custom", true}, {"name", "Zed"}});
    ext->records["my-aa"] =
        record("my-aa", "skill", false, false, 0, {{"custom", true}, {"name", "Ann"}, {"description", ""}});
    // Has the "my-" prefix but no "custom" mark, so it must not be listed among the user's own
    // skills.
    ext->records["my-plain"] = record("my-plain", "skill", true, false, 0, {{"name", "Not own"}});
    ExtensionsPage* page = open(1180, "skills");
    ASSERT_TRUE(page && page->skills());
    const QStringList order = page->skills()->order();
    // The slice runs to the end of the list, so it also proves that nothing follows the two own
    // skills. "Ann" is off and "Zed" is on, yet "Ann" comes first.
    EXPECT_EQ(order.mid(Cabinet::shared().skills.size()), (QStringList{"my-aa", "my-zz"}));

    ext->failing << "PUT tests";
    click(page->skills()->toggleOf("tests"));
    EXPECT_TRUE(toastIs(L("The skill was not turned off"), false));
    // Read after the failure's notice has come, when the refused press must already be taken back:
    // the record and the switch both show on again.
    EXPECT_TRUE(page->ext().item("tests")->enabled);
    EXPECT_TRUE(page->skills()->toggleOf("tests")->isOn());
    // The failure's notice, with its reason, lies where the card is
    // scrolled to; it has gone before the user reaches for the card.
    store->setToast(std::nullopt);
    pump();

    click(page->skills()->card("my-aa"));
    SkillEditor* editor = sheet<SkillEditor>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "Ann");
    EXPECT_EQ(page->openSkill().value_or(""), "my-aa");

    // A catalog skill opens its viewer instead.
    click(editor->closeButton());
    // The editor must be gone before the next click, so that the click reaches the card and
    // openSkill() no longer names "my-aa".
    ASSERT_TRUE(waitUntil([&] { return !page->openSkill(); }));
    click(page->skills()->card("debugging"));
    EXPECT_EQ(page->skills()->viewing().value_or(""), "debugging");
}
