/*
 * Builds a Cabinet from small JSON literals to pin down how missing keys, wrong types and broken
 * text are read, then turns to the built-in catalog behind Cabinet::shared(). The parsing tests
 * share no state, as each constructs its own object. The built-in tests all look at one object for
 * the whole process, and their exact counts and cross references have to change together with the
 * catalog data.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QtConcurrent>

#include "service/cabinet.h"

using namespace tavlen;

TEST(Cabinet, ReadsRecordsWithOptionalFieldsAbsentNotEmpty) {
    const Cabinet c(R"({"connectors":[
        {"id":"web","name":"Web","icon":"Globe","category":"web","desc":"d","auth":["none"]},
        {"id":"tg","name":"T","icon":"I","category":"m","desc":"d","auth":["token"],
         "tokenHelp":"h","tokenUrl":"https://x","tokenPlaceholder":"p",
         "field":{"key":"chat_id","label":"L","placeholder":"123"}},
        {"id":7,"name":true,"auth":"oauth","field":"oops"}]})");
    // The third record has the wrong type in each of its fields and still counts, so positions in
    // the list match those in the JSON.
    ASSERT_EQ(c.connectors.size(), 3);
    const auto& web = c.connectors[0];
    EXPECT_EQ(web.auth, QStringList{"none"});
    for (const auto* o :
         {&web.tokenHelp, &web.tokenUrl, &web.tokenPlaceholder, &web.fieldKey, &web.fieldLabel, &web.fieldPlaceholder})
        EXPECT_FALSE(o->has_value());
    const auto& tg = c.connectors[1];
    EXPECT_EQ(tg.tokenUrl, QString("https://x"));
    EXPECT_EQ(tg.fieldKey, QString("chat_id"));
    EXPECT_EQ(tg.fieldPlaceholder, QString("123"));
    // A numeric id gives its text, a boolean an empty text; a non-array auth no methods.
    const auto& odd = c.connectors[2];
    EXPECT_EQ(odd.id, "7");
    EXPECT_EQ(odd.name, "");
    EXPECT_TRUE(odd.auth.isEmpty());
    // "oops" is a string with no "key" inside, so the optional stays unset instead of holding an
    // empty text.
    EXPECT_FALSE(odd.fieldKey.has_value());
}

TEST(Cabinet, ListsKeepEveryElementAndPadPairs) {
    const Cabinet c(R"({
        "plugins":[{"id":"p","skills":["a",1,null],"connectors":"x","commands":[{"name":"fix"},{"desc":"only"}]}],
        "common":[["q"],"not a pair",["q2","a2","extra"],[]],
        "toolGroups":[{"title":"G","ids":["t1","t2"]}],
        "tools":[{"id":"t1","name":"N","note":"n","short":"s"}]})");
    ASSERT_EQ(c.plugins.size(), 1);
    // Three elements in, three out: 1 becomes "1" and null becomes "", so neither shifts the items
    // after it.
    EXPECT_EQ(c.plugins[0].skills, QStringList({"a", "1", ""}));
    // A bare string is not taken as a list of one.
    EXPECT_TRUE(c.plugins[0].connectors.isEmpty());
    ASSERT_EQ(c.plugins[0].commands.size(), 2);
    EXPECT_EQ(c.plugins[0].commands[0], (Cabinet::Command{"fix", ""}));
    EXPECT_EQ(c.plugins[0].commands[1], (Cabinet::Command{"", "only"}));
    // ["q"] gets an empty second half, the string and [] give two empty halves, and "extra" is cut
    // off.
    const QList<Cabinet::Pair> want = {{"q", ""}, {"", ""}, {"q2", "a2"}, {"", ""}};
    EXPECT_EQ(c.common, want);
    // value(0) gives a default element when the list is empty, so a failed parse shows as a
    // mismatch, not an out-of-range access.
    EXPECT_EQ(c.tools.value(0).short_, "s");
    EXPECT_EQ(c.toolGroups.value(0).ids, QStringList({"t1", "t2"}));
}

TEST(Cabinet, GuidesAreKeyedByToolIdAndToleratesNonObjects) {
    const Cabinet c(R"({"guides":{"a":{"wire":"openai","steps":["one","two"],"issues":[["x","y"]]},"b":5}})");
    // Guide "b" is the number 5, yet it keeps its key and reads as a guide with empty fields.
    ASSERT_EQ(c.guides.size(), 2);
    EXPECT_EQ(c.guides["a"].wire, "openai");
    EXPECT_EQ(c.guides["a"].steps, QStringList({"one", "two"}));
    EXPECT_EQ(c.guides["a"].issues, (QList<Cabinet::Pair>{{"x", "y"}}));
    EXPECT_EQ(c.guides["b"].wire, "");
    EXPECT_TRUE(c.guides["b"].steps.isEmpty());
    // c is const, so the lookups above cannot have added keys.
    EXPECT_FALSE(c.guides.contains("c"));
}

TEST(Cabinet, StringMapsAreAllOrNothing) {
    struct Case {
        const char* json;
        qsizetype ru, brands;
    };
    // In the second row one number among the texts empties the map: ru gives 0, not 1 for the good
    // "Copy" entry.
    const Case cases[] = {
        {R"({"ru":{"Copy":"Копировать","Save":"Сохранить"},"brands":{"x":"M0 0Z"}})", 2, 1},
        {R"({"ru":{"Copy":"Копировать","Count":3},"brands":{"x":"M0 0Z","y":null}})", 0, 0},
        {R"({"ru":["Copy"],"brands":"M0 0"})", 0, 0},
        {R"({"ru":{}})", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.json);
        const Cabinet c(k.json);
        EXPECT_EQ(c.ru.size(), k.ru);
        EXPECT_EQ(c.brands.size(), k.brands);
    }
}

TEST(Cabinet, UnparsableOrNonObjectRootGivesEmptyCatalog) {
    // The last text has a sound root and only its list is of the wrong type; the others fail at
    // the root.
    for (const char* text : {"", "{", "[1,2]", "\"text\"", "{\"connectors\": 5}"}) {
        const Cabinet c(text);
        EXPECT_TRUE(c.connectors.isEmpty() && c.skills.isEmpty() && c.plugins.isEmpty() && c.guides.isEmpty() &&
                    c.tools.isEmpty() && c.ru.isEmpty() && c.brands.isEmpty() && c.common.isEmpty())
            << text;
    }
}

TEST(Cabinet, RecordsHashAndCompareOverAllFields) {
    // Values go in by position, so a field added or moved in Connector shifts what these stand
    // for.
    Cabinet::Connector a{"id",         "n",          "i",          "c",          "d",          {"oauth"},
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    Cabinet::Connector b = a;
    b.tokenHelp = QString();  // present but empty differs from absent
    EXPECT_NE(a, b);
    // The two copies of a collapse into one and b stays apart, giving 2; this needs the hash and
    // the comparison to agree.
    EXPECT_EQ(QSet<Cabinet::Connector>({a, a, b}).size(), 2);
    EXPECT_EQ(QSet<Cabinet::Tool>({{"a", "b", "c", "d"}, {"a", "b", "c", "d"}}).size(), 1);
}

// The built-in catalog: the counts and cross references the pages rely on.
TEST(Cabinet, BuiltInCatalogIsComplete) {
    const Cabinet& c = Cabinet::shared();
    EXPECT_EQ(c.connectors.size(), 21);
    EXPECT_EQ(c.skills.size(), 20);
    EXPECT_EQ(c.plugins.size(), 10);
    EXPECT_EQ(c.tools.size(), 14);
    EXPECT_EQ(c.toolGroups.size(), 4);
    EXPECT_EQ(c.guides.size(), 14);
    EXPECT_EQ(c.common.size(), 8);
    EXPECT_EQ(c.faqGeneral.size(), 8);
    // One more than common: this list is an opening question plus the same 8 pairs, so a new
    // common pair raises both counts.
    EXPECT_EQ(c.faqConnect.size(), 9);
    EXPECT_EQ(c.brands.size(), 17);  // monday.com has no published mark: its tile shows the icon
    EXPECT_FALSE(c.ru.isEmpty());

    qsizetype commands = 0, steps = 0, issues = 0;
    // The order of the loops matters: skill and connector ids are gathered before the plugins and
    // brands that refer to them, and tool ids before the groups.
    QSet<QString> skillIds, connectorIds, toolIds;
    for (const auto& s : c.skills) {
        skillIds << s.id;
        EXPECT_TRUE(s.body.startsWith("# ")) << s.id.toStdString();
        EXPECT_GE(s.body.size(), 300) << s.id.toStdString();
    }
    for (const auto& k : c.connectors) {
        connectorIds << k.id;
        EXPECT_FALSE(k.desc.isEmpty()) << k.id.toStdString();
        EXPECT_FALSE(k.auth.isEmpty()) << k.id.toStdString();
        for (const auto& a : k.auth) EXPECT_TRUE(a == "oauth" || a == "token" || a == "none");
        if (k.tokenUrl) EXPECT_TRUE(k.tokenUrl->startsWith("https://")) << k.id.toStdString();
    }
    for (const auto& p : c.plugins) {
        commands += p.commands.size();
        for (const auto& s : p.skills) EXPECT_TRUE(skillIds.contains(s)) << s.toStdString();
        for (const auto& k : p.connectors) EXPECT_TRUE(connectorIds.contains(k)) << k.toStdString();
    }
    for (const auto& t : c.tools) {
        toolIds << t.id;
        // Stops here because a lookup of a missing guide would give an empty one and surface only
        // as wrong totals below.
        ASSERT_TRUE(c.guides.contains(t.id)) << t.id.toStdString();
        steps += c.guides[t.id].steps.size();
        issues += c.guides[t.id].issues.size();
    }
    for (const auto& g : c.toolGroups)
        for (const auto& id : g.ids) EXPECT_TRUE(toolIds.contains(id)) << id.toStdString();
    // An iterator is used since a range-for over the map would give the values without their keys.
    for (auto it = c.brands.begin(); it != c.brands.end(); ++it) {
        EXPECT_TRUE(connectorIds.contains(it.key())) << it.key().toStdString();
        // SVG path data has to begin with a moveto, absolute or relative.
        EXPECT_TRUE(it.value().startsWith('M') || it.value().startsWith('m')) << it.key().toStdString();
    }
    // Totals over all records, so an item lost from any one plugin or guide shows even when the
    // record counts above still hold.
    EXPECT_EQ(commands, 23);
    EXPECT_EQ(steps, 43);
    EXPECT_EQ(issues, 20);
    EXPECT_EQ(c.tools.first().id, "tavlen");
    EXPECT_EQ(c.guides["tavlen"].wire, "none");
    // The connect FAQ repeats the troubleshooting list after its own first question.
    EXPECT_EQ(c.faqConnect.mid(1), c.common);
}

TEST(Cabinet, SharedIsBuiltOnceAcrossThreads) {
    // The tasks return addresses, not copies: equal pointers prove that every caller got the same
    // object.
    QList<QFuture<const Cabinet*>> futures;
    for (int i = 0; i < 8; ++i) futures << QtConcurrent::run([] { return &Cabinet::shared(); });
    // result() blocks until its task is done, so no separate wait is needed.
    for (auto& f : futures) EXPECT_EQ(f.result(), &Cabinet::shared());
}
