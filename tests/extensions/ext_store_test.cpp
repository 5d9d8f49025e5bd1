// The extension store against the service double: loading, storing,
// switching with an optimistic change, refreshing and plugin switching.
#include <QCoroTask>

#include "extensions/ext_rules.h"
#include "extensions/ext_store.h"
#include "service/api_error.h"
#include "service/outside_words.h"
#include "shell/shell_fixture.h"
#include "support/coro_wait.h"
#include "support/extensions_double.h"
#include "support/warning_log.h"

using namespace tavlen;

namespace {

// Runs the store without a window. Each test sets the double's records, failures or canned replies
// first, then waits for the store's tasks and compares its items with the requests that went out.
class ExtStoreTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ext = std::make_unique<ExtensionsDouble>(svc);
    }
    // The least a record needs. It has no tools and no data, so tests that need those insert them.
    static QJsonObject rec(const QString& id, const QString& kind, bool enabled, bool connected = false) {
        return QJsonObject{{"id", id}, {"kind", kind}, {"enabled", enabled}, {"connected", connected}};
    }
    // Whether the task ended by throwing (caught inside a coroutine: a
    // throwing task would never let QCoro::waitFor end).
    static bool throws(QCoro::Task<void> t) {
        bool caught = false;
        // The task is passed by value so that it lives in the coroutine's own frame. `out` refers
        // to `caught`, which is still there when it is written, because waitFor returns only after
        // this coroutine has ended.
        auto run = [](QCoro::Task<void> task, bool& out) -> QCoro::Task<void> {
            try {
                co_await std::move(task);
            } catch (...) {
                out = true;
            }
        };
        QCoro::waitFor(run(std::move(t), caught));
        return caught;
    }
    // Ids in the order the writes arrived, repeats included. Reads, deletions and refreshes are
    // left out.
    QStringList putIds() const {
        QStringList out;
        for (const RecordedRequest& r : svc.requests())
            if (r.method == "PUT") out << ExtensionsDouble::idOf(r.path);
        return out;
    }
    std::unique_ptr<ExtensionsDouble> ext;
    // Declared before the store, which is built on it: members are created in this order and
    // destroyed in the reverse one.
    ExtRecord record;
    ExtStore store{record};
};

}  // namespace

TEST_F(ExtStoreTest, LoadReadsRecordsAndMethodsForgivingly) {
    // Each oddity has its own expected result: enabled 1 counts as true, the tool 5 becomes a
    // blank tool, the second "a" is dropped, the item without an id is filed under an empty one,
    // and connected "yes" counts as false.
    svc.on("GET", "/api/extensions", Answer::json(200, QByteArray(R"({
        "items": [
            {"id": "a", "kind": "skill", "enabled": 1, "tools": [{"name": "t1"}, 5, {"name": "t2", "description": "d"}]},
            {"id": "a", "kind": "connector", "enabled": false},
            {"kind": "plugin", "enabled": true, "connected": "yes"}
        ],
        "catalog": {"x": {"auth": ["oauth", 3, true, {}]}, "y": {}, "z": {"auth": "token"}}
    })")));
    QCoro::waitFor(store.load());
    ASSERT_TRUE(store.loaded());
    EXPECT_FALSE(store.failed());
    ASSERT_EQ(store.items().size(), 2);
    const ExtItem a = *store.item("a");
    EXPECT_EQ(a.kind, "skill");  // the first of two with one id stays
    EXPECT_TRUE(a.enabled);
    ASSERT_EQ(a.tools.size(), 3);
    EXPECT_EQ(a.tools[0], (ExtTool{"t1", ""}));
    EXPECT_EQ(a.tools[1], (ExtTool{"", ""}));
    EXPECT_EQ(a.tools[2], (ExtTool{"t2", "d"}));
    const ExtItem blank = *store.item("");
    EXPECT_EQ(blank.kind, "plugin");
    EXPECT_FALSE(blank.connected);
    // The list keeps its length: the number 3 turns into text, while true and the object become
    // empty strings.
    EXPECT_EQ(store.auth().value("x"), (QStringList{"oauth", "3", "", ""}));
    EXPECT_EQ(store.auth().value("y"), QStringList());
    // An auth that is not a list gives no methods, but the connector itself is still listed.
    EXPECT_TRUE(store.auth().contains("z"));
    EXPECT_EQ(store.auth().value("z"), QStringList());
}

TEST_F(ExtStoreTest, AFailedLoadKeepsWhatWasThereAndSaysSoOnlyBeforeAnySuccess) {
    ext->failing << "GET";
    QCoro::waitFor(store.load());
    // A failed load still counts as loaded, so loaded() alone does not mean that the service has
    // answered well. failed() tells the two apart until the first success.
    EXPECT_TRUE(store.loaded());
    EXPECT_TRUE(store.failed());
    ext->failing.clear();
    ext->records["web"] = rec("web", "connector", true, true);
    QCoro::waitFor(store.load());
    EXPECT_FALSE(store.failed());
    ext->failing << "GET";
    QCoro::waitFor(store.load());
    EXPECT_FALSE(store.failed());  // the records shown came from the service
    EXPECT_TRUE(store.item("web"));
}

TEST_F(ExtStoreTest, AStaleLoadNeverOverwritesANewerOne) {
    Answer slow = Answer::json(200, QByteArray(R"({"items":[{"id":"old","kind":"skill"}]})"));
    slow.headDelayMs = 150;
    // The queued answers go out in order, so the first load gets the one delayed by 150 ms and its
    // reply arrives after that of the second.
    svc.queue("GET", "/api/extensions",
              {slow, Answer::json(200, QByteArray(R"({"items":[{"id":"new","kind":"skill"}]})"))});
    // Not awaited yet, so that both loads are under way together. It is awaited after the second,
    // and by then its late "old" reply must have been ignored.
    auto first = store.load();
    QCoro::waitFor(store.load());
    QCoro::waitFor(std::move(first));
    EXPECT_TRUE(store.item("new"));
    EXPECT_FALSE(store.item("old"));
}

TEST_F(ExtStoreTest, PathEncodesTheIdAsOneSegment) {
    EXPECT_EQ(ExtRecord::path(QString::fromUtf8("my skill/ä")), QString::fromUtf8("/api/extensions/my%20skill%2Fä"));
    EXPECT_EQ(ExtRecord::path("mcp-ab12cd34"), "/api/extensions/mcp-ab12cd34");
    // A plain ".." would be read as a step up the path, so its dots are escaped too.
    EXPECT_EQ(ExtRecord::path(".."), "/api/extensions/%2E%2E");
    // An empty id would leave the path without a record to address, so it is refused before
    // anything is sent.
    EXPECT_THROW(ExtRecord::path(""), APIError);
    const QString id = ExtRecord::newId("mcp");
    // Three letters of prefix, a hyphen and eight random characters: 3 + 1 + 8 = 12.
    EXPECT_EQ(id.size(), 12);
    EXPECT_TRUE(QRegularExpression("^mcp-[a-z0-9]{8}$").match(id).hasMatch()) << id.toStdString();
    // What reaches the service is one segment, the letter sent as UTF-8.
    QCoro::waitFor(store.put(QString::fromUtf8("my skill/ä"), QJsonObject{{"kind", "skill"}, {"enabled", true}}));
    EXPECT_EQ(svc.last().path, "/api/extensions/my%20skill%2F%C3%A4");
    EXPECT_TRUE(store.item(QString::fromUtf8("my skill/ä")));
}

TEST_F(ExtStoreTest, PutMergesAsTheServiceDoesAndMarksOwnSkills) {
    ext->records["my-1"] =
        QJsonObject{{"id", "my-1"}, {"kind", "skill"}, {"enabled", false}, {"data", QJsonObject{{"name", "A"}}}};
    // The PUT carries only `data`. The kind and the switch come back from the stored record, and
    // the item returned is the merged one.
    const ExtItem it = QCoro::waitFor(store.put("my-1", QJsonObject{{"data", QJsonObject{{"name", "B"}}}}));
    EXPECT_FALSE(it.enabled);  // absent from the PUT, kept
    EXPECT_EQ(it.text("name"), "B");
    // Neither the record nor the request had this mark. It appears for the user's own skill, while
    // the catalog skill stored next does not get it.
    EXPECT_TRUE(it.data["custom"].boolean());
    const ExtItem cat = QCoro::waitFor(store.put("tests", QJsonObject{{"kind", "skill"}, {"enabled", true}}));
    EXPECT_FALSE(cat.data["custom"].boolean());
    EXPECT_EQ(svc.last().json(), (QJsonObject{{"kind", "skill"}, {"enabled", true}}));
}

TEST_F(ExtStoreTest, SetEnabledShowsTheNewStateAtOnceAndRestoresItExactly) {
    ext->records["tests"] = rec("tests", "skill", true);
    QCoro::waitFor(store.load());
    ext->failing << "PUT tests";
    // The task runs up to its first wait before it is handed back, so the new state can be seen
    // without turning the event loop.
    auto t = store.setEnabled("tests", "skill", false);
    EXPECT_FALSE(store.item("tests")->enabled);  // before the reply
    EXPECT_TRUE(throws(std::move(t)));
    // The failure puts back the state from before the switch, and the exception still reaches the
    // caller.
    EXPECT_TRUE(store.item("tests")->enabled);
    EXPECT_EQ(store.item("tests")->kind, "skill");

    // Without a record nothing changes before the reply; a failure adds nothing.
    ext->failing << "PUT debugging";
    // There is no record to change in advance here, so the item appears only once the service has
    // accepted it.
    auto u = store.setEnabled("debugging", "skill", true);
    EXPECT_FALSE(store.item("debugging"));
    EXPECT_TRUE(throws(std::move(u)));
    EXPECT_FALSE(store.item("debugging"));
    ext->failing.clear();
    QCoro::waitFor(store.setEnabled("debugging", "skill", true));
    EXPECT_TRUE(store.item("debugging")->enabled);
    EXPECT_EQ(svc.last().json(), (QJsonObject{{"kind", "skill"}, {"enabled", true}}));
}

TEST_F(ExtStoreTest, ARefusedRefreshStillReloadsAndIsReported) {
    ext->records["web"] = rec("web", "connector", true, true);
    ext->failing << "POST web";
    // Nothing was loaded before this call, so the record found below can only come from the reload
    // that follows the refused check. The error is thrown all the same.
    EXPECT_TRUE(throws(store.refresh("web")));
    EXPECT_EQ(svc.requestsTo("POST", "/api/extensions/web/refresh").size(), 1);
    EXPECT_EQ(svc.requestsTo("GET", "/api/extensions").size(), 1);
    EXPECT_TRUE(store.item("web"));
    ext->failing.clear();
    EXPECT_FALSE(throws(store.refresh("web")));
}

// A connector's account of why it does not answer is shown cut to a few
// lines; the log keeps it whole, as it came, once for each new account,
// whether a load or a save brought it.
TEST_F(ExtStoreTest, AConnectorsErrorIsLoggedWholeOnceForEachNewText) {
    // Far longer than a notice could show, and with a character that reverses the writing
    // direction, to test that the log gets the whole text in the form OutsideWords::logged gives
    // it.
    const QString longWords = QString::fromUtf8("Сервер MCP не отвечает \u202eконец ").repeated(3000);
    auto withError = [&](const QString& words) {
        QJsonObject r = rec("mcp-1", "connector", true);
        r.insert("data", QJsonObject{{"error", words}});
        return r;
    };
    const auto line = [](const QString& words) {
        return "[tavlen] the connector mcp-1 reports: " + OutsideWords::logged(words);
    };
    ext->records["mcp-1"] = withError(longWords);
    // Created before the first load, because the account is logged when it first arrives.
    WarningLog log;
    QCoro::waitFor(store.load());
    EXPECT_EQ(log.lines().filter("the connector"), QStringList{line(longWords)});
    QCoro::waitFor(store.load());  // nothing new to tell
    EXPECT_EQ(log.lines().filter("the connector").size(), 1);
    // The new text comes back in the reply to the switch and not from a load, so this covers the
    // second way in.
    ext->onConnector = [&](QJsonObject& r) { r.insert("data", QJsonObject{{"error", QStringLiteral("timeout")}}); };
    QCoro::waitFor(store.setEnabled("mcp-1", "connector", true));
    EXPECT_EQ(log.lines().filter("the connector"), (QStringList{line(longWords), line("timeout")}));
}

TEST_F(ExtStoreTest, RemoveDropsTheRecordOnlyOnSuccess) {
    ext->records["web"] = rec("web", "connector", true, true);
    QCoro::waitFor(store.load());
    ext->failing << "DELETE web";
    // Unlike a switch, a removal shows nothing in advance: the record stays until the service has
    // confirmed it.
    EXPECT_TRUE(throws(store.remove("web")));
    EXPECT_TRUE(store.item("web"));
    ext->failing.clear();
    QCoro::waitFor(store.remove("web"));
    EXPECT_FALSE(store.item("web"));
    EXPECT_EQ(svc.last().method, "DELETE");
}

TEST_F(ExtStoreTest, PluginSwitchingLeavesSharedAndConnectedOnesAlone) {
    struct Case {
        const char* name;
        QList<QJsonObject> before;
        const char* plugin;
        bool on;
        QStringList puts;
    };
    // Code-quality covers itself and five others. With github-flow enabled, switching off spares
    // code-review and github, which both plugins list, and leaves four writes. A connected github
    // is spared as well, but only itself, which leaves five.
    const Case cases[] = {
        {"on switches everything",
         {},
         "code-quality",
         true,
         {"code-quality", "code-review", "debugging", "tests", "refactoring", "github"}},
        {"off keeps what another enabled plugin lists",
         {rec("github-flow", "plugin", true)},
         "code-quality",
         false,
         {"code-quality", "debugging", "tests", "refactoring"}},
        {"off keeps a connected connector",
         {rec("github", "connector", true, true)},
         "code-quality",
         false,
         {"code-quality", "code-review", "debugging", "tests", "refactoring"}},
        {"a disabled plugin shares nothing",
         {rec("github-flow", "plugin", false)},
         "code-quality",
         false,
         {"code-quality", "code-review", "debugging", "tests", "refactoring", "github"}},
        {"an id outside the catalog sends nothing", {}, "nope", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ext->records.clear();
        for (const QJsonObject& r : c.before) ext->records[r["id"].toString()] = r;
        // A new store for each case, so nothing loaded or switched in the case before can affect
        // which ids count as shared.
        ExtStore s(record);
        QCoro::waitFor(s.load());
        // Drops the requests made so far, so putIds() sees only what the switching sends.
        svc.clearRequests();
        QCoro::waitFor(s.setPlugin(c.plugin, c.on));
        QStringList got = putIds();
        // The plugin's own id is checked first and taken off. The others may arrive in any order,
        // so both lists are sorted before they are compared. For the unknown id both are empty.
        if (!got.isEmpty()) EXPECT_EQ(got.takeFirst(), c.plugin);  // the plugin's own request comes first
        QStringList want = c.puts.mid(1);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        for (const RecordedRequest& r : svc.requests())
            if (r.method == "PUT") EXPECT_EQ(r.json()["enabled"].toBool(), c.on);
    }
}

TEST_F(ExtStoreTest, PluginSwitchingReportsAFailedChildAfterTheOthersRan) {
    ext->failing << "PUT debugging";
    // One child is refused, yet the plugin and the connector are still stored. The error is thrown
    // only after the others have had their turn.
    EXPECT_TRUE(throws(store.setPlugin("code-quality", true)));
    EXPECT_TRUE(store.item("code-quality")->enabled);
    EXPECT_TRUE(store.item("github"));  // the connector's request still ran
    EXPECT_FALSE(store.item("debugging"));
    // The plugin's own failure sends nothing more.
    svc.clearRequests();
    // If the plugin's own write fails, the members must not be switched, so its id is the only one
    // sent.
    ext->failing << "PUT security";
    EXPECT_TRUE(throws(store.setPlugin("security", true)));
    EXPECT_EQ(putIds(), QStringList{"security"});
}
