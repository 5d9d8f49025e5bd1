// The connection status of a connector and the page's search test.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "extensions/ext_rules.h"
#include "service/translation.h"

using namespace tavlen;

namespace {

// Builds a catalog entry in which only the list of sign-in methods matters to the status.
Cabinet::Connector def(QStringList auth) {
    Cabinet::Connector c;
    c.id = "x";
    c.name = "X";
    c.auth = auth;
    return c;
}

// `data` is JSON text, so a case can tell a missing key from a null one. The tools are named t0,
// t1 and so on, and only their number counts.
ExtItem item(bool enabled, bool connected, int tools, const char* data = "{}") {
    ExtItem it;
    it.id = "x";
    it.kind = "connector";
    it.enabled = enabled;
    it.connected = connected;
    it.data = J::parse(data);
    for (int i = 0; i < tools; ++i) it.tools.append({QString("t%1").arg(i), QString()});
    return it;
}

}  // namespace

TEST(ConnStatus, FollowsTheRulesInOrder) {
    const Cabinet::Connector oauth = def({"oauth"}), none = def({"none"}), both = def({"oauth", "none"}),
                             empty = def({});
    // A null `d` stands for a connector outside the catalog, and an empty `it` for one with no
    // record.
    struct Case {
        const char* name;
        const Cabinet::Connector* d;
        std::optional<ExtItem> it;
        QString tone, key;
    };
    // Several rows meet two rules at once to fix which one wins. Disabled beats connected,
    // needs_auth beats a connection with two tools, and three tools beat an error, which shows
    // only when there are none.
    const Case cases[] = {
        {"no record", &oauth, std::nullopt, "off", "Not connected"},
        {"disabled whatever else", &oauth, item(false, true, 3), "off", "Off"},
        {"oauth not connected", &oauth, item(true, false, 0), "warn", "Sign-in needed"},
        {"needs_auth wins over the connection", &oauth, item(true, true, 2, R"({"needs_auth":true})"), "warn",
         "Sign-in needed"},
        {"none not connected", &none, item(true, false, 0), "off", "Off"},
        {"none connected with an error and no tools", &none, item(true, true, 0, R"({"error":"x"})"), "warn",
         "Not responding"},
        {"oauth and none, not connected", &both, item(true, false, 0), "on", "Connected"},
        {"empty list behaves as none", &empty, item(true, false, 0), "off", "Off"},
        {"custom not connected", nullptr, item(true, false, 0), "warn", "Sign-in needed"},
        {"custom with tools and an error", nullptr, item(true, true, 3, R"({"error":"x"})"), "on",
         "Connected · {n} tools"},
        {"an error of null counts as none", &oauth, item(true, true, 0, R"({"error":null})"), "on", "Connected"},
    };
    for (const Case& c : cases) {
        const ConnStatus st = connStatus(c.d, c.it);
        EXPECT_EQ(st.tone, c.tone) << c.name;
        // The only key with a count belongs to the row with three tools, so 3 can be fixed here.
        const QString want = c.key.contains("{n}") ? L(c.key, {{"n", "3"}}) : L(c.key);
        EXPECT_EQ(st.text, want) << c.name;
    }
    // Written out in full to pin the Russian wording and the no-break space that keeps the number
    // on the line of its label.
    EXPECT_EQ(connStatus(nullptr, item(true, true, 3)).text, QString::fromUtf8("Подключён · инструментов:\u00a03"));
}

// A query that is blank after trimming matches even an empty list. Case is ignored, in Cyrillic as
// well, but a space inside the query counts: "git hub" does not find "GitHub".
TEST(Matches, TrimsTheQueryButNotTheFields) {
    EXPECT_TRUE(matches(" \n ", {}));
    EXPECT_TRUE(matches("  GIT ", {"GitHub"}));
    EXPECT_FALSE(matches("git hub", {"GitHub"}));
    EXPECT_FALSE(matches("a", {}));
    EXPECT_TRUE(matches(QString::fromUtf8("ПОИСК"), {"x", QString::fromUtf8("Поиск в интернете")}));
}
