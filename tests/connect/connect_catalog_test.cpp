// The catalog content the connect guides read: every tool in a group has a
// guide and a logo row where the design has one, and the lists are whole.
#include <gtest/gtest.h>

#include <QSet>

#include "connect/tool_logo_tile.h"
#include "service/cabinet.h"

using namespace tavlen;

TEST(ConnectCatalog, ToolsGroupsAndGuidesAreComplete) {
    const Cabinet& c = Cabinet::shared();
    ASSERT_EQ(c.tools.size(), 14);
    EXPECT_EQ(c.tools.first().id, "tavlen");
    EXPECT_EQ(c.toolGroups.size(), 4);
    EXPECT_EQ(c.guides.size(), 14);
    EXPECT_EQ(c.common.size(), 8);
    QSet<QString> grouped;
    for (const auto& g : c.toolGroups)
        for (const QString& id : g.ids) grouped.insert(id);
    int steps = 0, issues = 0;
    QSet<QString> questions;
    for (const auto& t : c.tools) {
        EXPECT_TRUE(grouped.contains(t.id)) << t.id.toStdString();
        EXPECT_FALSE(t.name.isEmpty() || t.note.isEmpty() || t.short_.isEmpty()) << t.id.toStdString();
        ASSERT_TRUE(c.guides.contains(t.id)) << t.id.toStdString();
        const auto& g = c.guides[t.id];
        EXPECT_TRUE(QStringList({"anthropic", "openai", "none"}).contains(g.wire)) << t.id.toStdString();
        steps += g.steps.size();
        issues += g.issues.size();
        // A tool's questions and the general ones never share a title: titles are the items' identity.
        QSet<QString> titles;
        for (const auto& [q, a] : g.issues) titles.insert(q);
        for (const auto& [q, a] : c.common) EXPECT_FALSE(titles.contains(q)) << q.toStdString();
        EXPECT_EQ(ToolLogoTile::ids(t.id).isEmpty(), t.id == "tavlen") << t.id.toStdString();
    }
    EXPECT_EQ(grouped.size(), 14);
    EXPECT_EQ(steps, 43);
    EXPECT_EQ(issues, 20);
    EXPECT_EQ(c.guides["tavlen"].wire, "none");
}
