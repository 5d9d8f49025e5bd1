// The repository session against the GitHub double: status, listings, the
// tree, branch versions, staging and what is kept in the preferences.
#include <QFileInfo>
#include <QJsonArray>

#include "agent_fixture.h"
#include "service/github_error.h"

namespace {
using Session = AgentFixture;
}  // namespace

// Registering a route again replaces its answer, so one session passes through a good reply, a
// reply of the wrong shape, a server error, a refused disconnect and an accepted one. Each step
// starts from the state the one before it left.
TEST_F(Session, StatusAndDisconnect) {
    // Both fields come in loose types: the number 1 counts as connected, and the numeric login 42
    // becomes the text "42".
    svc.on("GET", "/api/github/status", Answer::json(200, QByteArray(R"({"connected":1,"login":42})")));
    QCoro::waitFor(ws.refreshStatus());
    EXPECT_EQ(ws.connected(), true);
    EXPECT_EQ(ws.login(), "42");
    // A 200 whose body is an array instead of an object reads as not connected and clears the
    // login. The 500 further down leaves the state as it was.
    svc.on("GET", "/api/github/status", Answer::json(200, QByteArray(R"([])")));
    QCoro::waitFor(ws.refreshStatus());
    EXPECT_EQ(ws.connected(), false);
    EXPECT_FALSE(ws.login());
    svc.on("GET", "/api/github/status", Answer::json(500, QByteArray("{}")));
    // The step before left the session disconnected, so true is set by hand. Otherwise an
    // unchanged state would look the same as a reset one.
    ws.setConnected(true);
    QCoro::waitFor(ws.refreshStatus());
    EXPECT_EQ(ws.connected(), true);  // a failed read changes nothing

    // A refused disconnect is shown as such: the status is read again and
    // the repository stays open.
    ws.use(QString("s"));
    gh.tree("main", {{"a.txt", "a\n"}});
    QCoro::waitFor(ws.open(RepoSel{"o", "r", "main", "main"}));
    svc.on("GET", "/api/github/status", Answer::json(200, QByteArray(R"({"connected":true,"login":"octo"})")));
    svc.on("DELETE", "/api/github/token", Answer::json(503, QByteArray(R"({"error":"busy"})")));
    svc.clearRequests();
    EXPECT_TRUE(thrown<std::exception>(ws.disconnectGitHub()));
    EXPECT_EQ(ws.connected(), true);
    EXPECT_EQ(ws.login(), "octo");
    EXPECT_TRUE(ws.repo());
    // The status request being last shows that it followed the refused DELETE. That read is also
    // where the login "octo" comes from.
    EXPECT_EQ(svc.requests().last().path, "/api/github/status");

    // Once the DELETE succeeds, the open repository goes together with its stored entry, whose key
    // is "repo." followed by the name given to use().
    svc.on("DELETE", "/api/github/token", Answer::empty(204));
    QCoro::waitFor(ws.disconnectGitHub());
    EXPECT_EQ(ws.connected(), false);
    EXPECT_FALSE(ws.repo());
    EXPECT_FALSE(Paths::prefs().contains("repo.s"));
}

TEST_F(Session, RepositoriesPageAndBranchesPutTheDefaultFirst) {
    QJsonArray page;
    // One hundred entries fill the first page up to per_page=100, which makes the session ask for
    // page 2. The single entry there ends the paging: 100 + 1 = 101 repositories from two
    // requests.
    for (int i = 0; i < 100; ++i)
        page.append(QJsonObject{{"id", i}, {"name", QString("r%1").arg(i)}, {"owner", QJsonObject{{"login", "o"}}}});
    const QByteArray first =
        "/api/github/api/user/"
        "repos?per_page=100&page=1&sort=updated&affiliation=owner,collaborator,organization_member";
    QByteArray second = first;
    // The ampersands on both sides matter: a bare "page=1" would also match inside "per_page=100"
    // and turn it into "per_page=200".
    second.replace("&page=1&", "&page=2&");
    svc.on("GET", first, Answer::json(200, QJsonDocument(page).toJson()));
    // The entry has a string id, a numeric private flag and no default branch. They come out as
    // the number 7, true and the fallback "main".
    svc.on("GET", second, Answer::json(200, QByteArray(R"([{"id":"7","name":"last","description":null,"private":1,
        "permissions":{"push":true},"owner":{"login":"o"}}])")));
    const QList<RepoItem> repos = QCoro::waitFor(ws.repositories());
    ASSERT_EQ(repos.size(), 101);
    EXPECT_EQ(repos.last().id, 7);
    EXPECT_EQ(repos.last().defaultBranch, "main");
    EXPECT_TRUE(repos.last().isPrivate);
    EXPECT_TRUE(repos.last().canPush);
    EXPECT_EQ(gh.lines().size(), 2);

    // The route is registered without a query but still answers the request that carries
    // ?per_page=100. The space in the repository name has to be sent as %20.
    svc.on("GET", "/api/github/api/repos/o/my%20repo/branches",
           Answer::json(200, QByteArray(R"([{"name":"main"},{"name":"dev","commit":{"sha":"s"}},{"name":"f"}])")));
    RepoItem item;
    item.owner = "o";
    item.name = "my repo";
    // The reply lists dev second, and the default branch is moved to the front while main and f
    // keep their order. A branch without a commit gets an empty sha.
    item.defaultBranch = "dev";
    const QList<BranchItem> branches = QCoro::waitFor(ws.branches(item));
    EXPECT_EQ(branches, (QList<BranchItem>{{"dev", "s"}, {"main", ""}, {"f", ""}}));
    EXPECT_EQ(gh.lines().last(), "GET /repos/o/my%20repo/branches?per_page=100");

    svc.on("GET", first, Answer::json(404, QByteArray(R"({"message":"Not Found"})")));
    const auto e = thrown<GitHubError>(ws.repositories());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message,
              "GitHub: Not Found. Проверьте, что у токена есть доступ к репозиторию (Contents: read & write).");
}

TEST_F(Session, TreeLoadsEncodesAndReportsFailures) {
    // The slash in the branch name is sent as %2F, so the name stays one path segment. Of the four
    // entries only the two blobs become paths, and the blob without a size reports 0.
    svc.on(
        "GET", "/api/github/api/repos/o/r/git/trees/feature%2Fx",
        Answer::json(200, QByteArray(R"({"tree":[{"path":"a.txt","type":"blob","size":12},{"path":"src","type":"tree"},
               {"path":"src/b.txt","type":"blob"},{"path":"m","type":"commit"}]})")));
    QCoro::waitFor(ws.open(RepoSel{"o", "r", "feature/x", "main"}));
    EXPECT_EQ(gh.lines().last(), "GET /repos/o/r/git/trees/feature%2Fx?recursive=1");
    EXPECT_EQ(ws.paths(), (QStringList{"a.txt", "src/b.txt"}));
    EXPECT_EQ(ws.size("a.txt"), 12);
    EXPECT_EQ(ws.size("src/b.txt"), 0);
    EXPECT_FALSE(ws.loadingTree());

    // A 409 for an empty repository is a normal state here: the tree has no paths and no error is
    // set.
    svc.on("GET", "/api/github/api/repos/o/r/git/trees/e",
           Answer::json(409, QByteArray(R"({"message":"Git Repository is empty."})")));
    QCoro::waitFor(ws.open(RepoSel{"o", "r", "e", "main"}));
    EXPECT_TRUE(ws.paths().isEmpty());
    EXPECT_FALSE(ws.treeError());

    svc.on("GET", "/api/github/api/repos/o/r/git/trees/g", Answer::json(404, QByteArray(R"({"message":"Not Found"})")));
    // Set beforehand so the check below can show that a 404 on the tree sets the error but leaves
    // the connection alone.
    ws.setConnected(true);
    QCoro::waitFor(ws.open(RepoSel{"o", "r", "g", "main"}));
    EXPECT_EQ(ws.treeError(), "Не удалось открыть o/r@g (HTTP 404).");
    EXPECT_EQ(ws.connected(), true);

    // The HTTP status is 200, yet the session acts on the 401 in the x-github-status header: it
    // reports the lost token and marks itself disconnected.
    svc.on("GET", "/api/github/api/repos/o/r/git/trees/g",
           Answer::json(200, QByteArray("{}")).header("x-github-status", "401"));
    QCoro::waitFor(ws.loadTree());
    EXPECT_EQ(ws.treeError(), "GitHub не подключён или токен отозван. Подключите GitHub ещё раз.");
    EXPECT_EQ(ws.connected(), false);

    // encPath works segment by segment: it drops the empty ones from the leading and doubled
    // slashes and keeps the separators. enc takes its input as one segment, so there a slash
    // becomes %2F.
    EXPECT_EQ(Workspace::encPath("/docs//guide v2/intro.md"), "docs/guide%20v2/intro.md");
    EXPECT_EQ(Workspace::enc("é9-._~/ ?#%"), "é9-._~%2F%20%3F%23%25");
    // An empty name, a dot segment or a line feed throws instead of being encoded. encPath applies
    // the same check to each segment, so the ".." inside "a/../b" is refused too.
    for (const QString& bad : {QString(""), QString("."), QString(".."), QString("a\nb")})
        EXPECT_THROW(Workspace::enc(bad), GitHubError) << bad.toStdString();
    EXPECT_THROW(Workspace::encPath("a/../b"), GitHubError);
}

TEST_F(Session, AStaleTreeReplyDoesNotOverwriteTheNewerBranch) {
    Answer slow = Answer::json(200, QByteArray(R"({"tree":[{"path":"old.txt","type":"blob"}]})"));
    slow.headDelayMs = 150;
    svc.on("GET", "/api/github/api/repos/o/r/git/trees/old", slow);
    gh.tree("new", {{"new.txt", "n\n"}});
    // The first open is started but not awaited, so its reply, held back by 150 ms, is still on
    // its way when the second branch is opened and loaded.
    auto first = ws.open(RepoSel{"o", "r", "old", "main"});
    QCoro::waitFor(ws.open(RepoSel{"o", "r", "new", "main"}));
    // Waiting here lets the late reply arrive before the checks. Without it the test could pass
    // merely because the old tree had not come in yet.
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(ws.paths(), QStringList{"new.txt"});
    EXPECT_FALSE(ws.loadingTree());
}

TEST_F(Session, BranchVersionsBinaryCutAndFailures) {
    // The two zero bytes sit on either side of the limit: index 7999 is the last of the first 8000
    // bytes and makes the file binary, while index 8000 is just past them and the file is read as
    // text.
    QByteArray binary(8000, 'a');
    binary[7999] = '\0';
    QByteArray lateZero(9000, 'a');
    lateZero[8000] = '\0';
    const QByteArray huge(1500000, 'h');
    openRepo({{"bin.dat", binary},
              {"late.txt", lateZero},
              {"huge.txt", huge},
              {"bad.txt", "ok \xff here\n"},
              {"src/a.ts", "a\n"}});
    const auto bin = thrown<GitHubError>(ws.original("bin.dat"));
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->status, 415);
    EXPECT_EQ(bin->message, "bin.dat is a binary file.");
    EXPECT_EQ(QCoro::waitFor(ws.original("late.txt"))->size(), 9000);
    // Of the 1,500,000 bytes only the first 1,000,000 are kept, which makes this text a cut one
    // for the staging checks below.
    EXPECT_EQ(QCoro::waitFor(ws.original("huge.txt"))->size(), 1000000);

    // A cut or repaired text is readable but cannot be staged; a deletion can.
    for (const char* path : {"huge.txt", "bad.txt"}) {
        // Neither text equals the branch's bytes: huge.txt lost its end, and the byte 0xFF in
        // bad.txt can't occur in valid UTF-8.
        const auto e = thrown<GitHubError>(ws.stage(path, QString("x")));
        ASSERT_TRUE(e) << path;
        EXPECT_TRUE(e->message.contains("cannot be changed")) << path;
    }
    EXPECT_TRUE(ws.changes().isEmpty());
    QCoro::waitFor(ws.stage("huge.txt", std::nullopt));
    EXPECT_EQ(ws.changes().size(), 1);

    gh.file("src/a.ts", Answer::json(403, QByteArray(R"({"message":"no"})")));
    QCoro::waitFor(ws.open(RepoSel{"o", "r", "main", "main"}));
    const auto denied = thrown<GitHubError>(ws.original("src/a.ts"));
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->status, 403);
    EXPECT_EQ(denied->message, "Не удалось прочитать src/a.ts (HTTP 403).");
    EXPECT_TRUE(thrown<GitHubError>(ws.original("src/a.ts")));  // not cached: asked again
    // Two failed reads make two requests, so a failure such as this 403 can be retried without
    // reopening the repository.
    EXPECT_EQ(gh.lines().count("GET /repos/o/r/contents/src/a.ts?ref=main"), 2);
    EXPECT_EQ(svc.requestsTo("GET", "/api/github/api/repos/o/r/contents/src/a.ts").last().header("Accept"),
              "application/vnd.github.raw+json");
    // The tree lists no entry named src itself; it counts as a directory because src/a.ts lies
    // below it.
    const auto dir = thrown<GitHubError>(ws.stage("src", QString("x")));
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->message, "src is a directory.");
}

TEST_F(Session, StagingKeepsOnePerPathAndDropsNoOps) {
    ws.use(QString("s"));
    openRepo({{"a.txt", "old\n"}, {"b.txt", "b\n"}});
    svc.clearRequests();
    // Text equal to the branch gives a diff with its two header lines and no hunks, and nothing is
    // staged.
    EXPECT_EQ(QCoro::waitFor(ws.stage("a.txt", QString("old\n"))), "--- a/a.txt\n+++ b/a.txt\n");
    EXPECT_TRUE(ws.changes().isEmpty());
    QCoro::waitFor(ws.stage("a.txt", QString("one\n")));
    QCoro::waitFor(ws.stage("c.txt", QString("c\n")));
    const QString diff = QCoro::waitFor(ws.stage("a.txt", QString("two\n")));
    EXPECT_TRUE(diff.contains("-old\n+two\n"));  // against the branch, not the earlier stage
    ASSERT_EQ(ws.changes().size(), 2);
    // The second stage of a.txt replaced the first in place, so it still comes before c.txt. The
    // last field is the branch text, and std::nullopt there marks a file the branch doesn't have.
    EXPECT_EQ(ws.changes()[0], (Change{"a.txt", QString("two\n"), QString("old\n")}));
    EXPECT_EQ(ws.changes()[1], (Change{"c.txt", QString("c\n"), std::nullopt}));
    // Going back to the branch text removes the change, so from here on changes()[0] is c.txt.
    QCoro::waitFor(ws.stage("a.txt", QString("old\n")));
    EXPECT_EQ(ws.changes().size(), 1);
    EXPECT_EQ(ws.allPaths(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(QCoro::waitFor(ws.diff(ws.changes()[0])).added, 1);

    // The staged changes are kept in a file only the owner can read.
    ASSERT_TRUE(Paths::prefs().contains("changes.s.o/r@main"));
    const QFileInfo file(Paths::prefs().fileName());
    EXPECT_EQ(file.permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // Preload fetches only what is neither cached nor staged, 8 at a time.
    QList<GitFile> many;
    QStringList paths;
    for (int i = 0; i < 20; ++i) {
        many << GitFile{QString("f%1.txt").arg(i), "x\n"};
        paths << many.last().path;
    }
    openRepo(many);
    // Cleared after opening, so the count below holds only the file reads and not the request for
    // the tree.
    svc.clearRequests();
    QCoro::waitFor(ws.preload(paths));
    EXPECT_EQ(gh.lines().size(), 20);
    QCoro::waitFor(ws.preload(paths));
    EXPECT_EQ(gh.lines().size(), 20);
}
