/*
 * Checks that a workspace's staged changes survive in the preferences and how they alter its list
 * of paths. The fixture gives each test its own settings root and service double. The storing
 * tests choose a scope with use() and then open a repository, since the key joins scope, owner,
 * repository and branch, as in changes.s1.o/r@main.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../support/service_double.h"
#include "engine/workspace.h"
#include "service/api.h"
#include "service/paths.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

class WorkspaceTest : public ::testing::Test {
protected:
    // Runs after the members are built, so root and svc already exist when their path and origin
    // are taken.
    void SetUp() override {
        Paths::setRootForTests(root.path());
        API::resetSharedForTests(svc.origin());
    }
    void open(const std::optional<RepoSel>& sel) { QCoro::waitFor(ws.open(sel)); }
    QTemporaryDir root;
    PathsRootGuard rootBack;
    SharedApiGuard apiBack;
    ServiceDouble svc;
    Workspace ws;
    const RepoSel main{"o", "r", "main", "main"};
    const RepoSel dev{"o", "r", "dev", "main"};
};

}  // namespace

TEST_F(WorkspaceTest, ChangesAreKeptPerScopeRepositoryAndBranch) {
    ws.use(QString("s1"));
    open(main);
    const Change edit{"a.txt", QString("new"), QString("old")};
    const Change gone{"b.txt", std::nullopt, QString("old")};
    ws.setChanges({edit, gone});
    EXPECT_TRUE(Paths::prefs().contains("changes.s1.o/r@main"));
    open(dev);
    EXPECT_TRUE(ws.changes().isEmpty());
    open(main);
    EXPECT_EQ(ws.changes(), (QList<Change>{edit, gone}));

    // A new binding to the same scope restores the repository and its changes.
    Workspace again;
    // No open() here: use() alone brings back the repository last opened under s1.
    again.use(QString("s1"));
    ASSERT_TRUE(again.repo());
    EXPECT_EQ(*again.repo(), main);
    EXPECT_EQ(again.changes().size(), 2);
    EXPECT_FALSE(again.changes()[1].content);  // a staged deletion

    // Emptying the changes removes the key; no scope reads and writes nothing.
    ws.setChanges({});
    EXPECT_FALSE(Paths::prefs().contains("changes.s1.o/r@main"));
    ws.use(std::nullopt);
    EXPECT_FALSE(ws.repo());
    ws.setChanges({edit});
    EXPECT_FALSE(Paths::prefs().contains("changes..o/r@main"));
}

TEST_F(WorkspaceTest, UndecodableChangesAreDroppedOnRestore) {
    ws.use(QString("s2"));
    open(main);
    // The entry has content but no path. Calling use() again with the same scope reads the stored
    // value afresh.
    Paths::prefs().setValue("changes.s2.o/r@main", QString(R"([{"content":"x"}])"));
    ws.use(QString("s2"));
    EXPECT_TRUE(ws.changes().isEmpty());
    EXPECT_FALSE(Paths::prefs().contains("changes.s2.o/r@main"));
}

TEST_F(WorkspaceTest, AllPathsAddsNewFilesAndDropsDeletions) {
    ws.setPaths({"a", "b"});
    // An entry without content is a deletion: b leaves the list, while c, not among the paths,
    // joins it.
    ws.setChanges({{"b", std::nullopt, QString("x")}, {"c", QString("new"), std::nullopt}});
    EXPECT_EQ(ws.allPaths(), (QStringList{"a", "c"}));
}
