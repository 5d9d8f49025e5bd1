// The commit of the staged changes, as GitHub sees it through the proxy.
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>

#include "agent_fixture.h"
#include "service/github_error.h"
#include "service/outside_words.h"
#include "support/warning_log.h"

namespace {

// Drives a workspace's commit against a double of GitHub and checks the requests it sends, the
// errors it throws and the state it leaves. Each test sets the answers, stages changes, runs the
// commit and then reads the recorded requests in order. The usual route builds blobs, a tree and a
// commit and then moves the branch; a branch without a head gets one PUT per file instead. Answers
// set earlier in a test stay until replaced, so the order of the set-up calls matters.
class Commit : public AgentFixture {
protected:
    // The name given to use() becomes part of the key the staged changes are stored under,
    // "changes.s.o/r@main". Only run.sh is given a mode, so a commit that lost modes would show on
    // it.
    void SetUp() override {
        AgentFixture::SetUp();
        ws.use(QString("s"));
        openRepo({{"a.txt", "a\n"}, {"run.sh", "echo\n", "100755"}, {"old.txt", "o\n"}});
    }
    // Stages four changes, one of each kind a commit must tell apart: a plain edit, an edit of an
    // executable, a deletion (nullopt) and a new file whose name needs escaping in a URL. The
    // record of requests is emptied last, so a test sees only what its commit sends.
    void stageThree() {
        QCoro::waitFor(ws.stage("a.txt", QString("A\n")));
        QCoro::waitFor(ws.stage("run.sh", QString("echo hi\n")));
        QCoro::waitFor(ws.stage("old.txt", std::nullopt));
        QCoro::waitFor(ws.stage("new file.md", QString("n\n")));
        svc.clearRequests();
    }
};

}  // namespace

TEST_F(Commit, GitDatabaseWayMakesOneCommitKeepingModes) {
    gh.commitFlow();
    stageThree();
    ws.setProposal(Proposal{"feat: x", ""});
    QCoro::waitFor(ws.commit("  feat: x \n"));
    // Four changes give three blobs, since a deletion has no content to upload. The branch moves
    // last, so a failure before that leaves it where it was.
    const QStringList want{"GET /repos/o/r/git/ref/heads/main", "GET /repos/o/r/git/commits/h1",
                           "POST /repos/o/r/git/blobs",         "POST /repos/o/r/git/blobs",
                           "POST /repos/o/r/git/blobs",         "POST /repos/o/r/git/trees",
                           "POST /repos/o/r/git/commits",       "PATCH /repos/o/r/git/refs/heads/main"};
    // Only the first eight requests are compared, because the reload of the tree may already have
    // added another.
    EXPECT_EQ(gh.lines().mid(0, want.size()), want);
    EXPECT_EQ(gh.bodies("POST", "/repos/o/r/git/blobs")[0],
              (QJsonObject{{"content", QString(QByteArray("A\n").toBase64())}, {"encoding", "base64"}}));
    const QJsonObject tree = gh.bodies("POST", "/repos/o/r/git/trees")[0];
    EXPECT_EQ(tree["base_tree"].toString(), "t1");
    const QJsonArray entries = tree["tree"].toArray();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].toObject(),
              (QJsonObject{{"path", "a.txt"}, {"mode", "100644"}, {"type", "blob"}, {"sha", "b1"}}));
    EXPECT_EQ(entries[1].toObject()["mode"].toString(), "100755");  // the tree's mode stays
    // In GitHub's tree API a null sha removes the path; leaving the entry out would keep the file,
    // as the new tree is laid over base_tree.
    EXPECT_TRUE(entries[2].toObject()["sha"].isNull());
    EXPECT_EQ(entries[3].toObject()["mode"].toString(), "100644");  // a new file
    // The spaces and the line feed around the message given to commit are trimmed.
    EXPECT_EQ(gh.bodies("POST", "/repos/o/r/git/commits")[0],
              (QJsonObject{{"message", "feat: x"}, {"tree", "t2"}, {"parents", QJsonArray{"h1"}}}));
    // Without force GitHub refuses an update that is not a fast-forward, so commits pushed by
    // others meanwhile are not overwritten.
    EXPECT_EQ(gh.bodies("PATCH", "/repos/o/r/git/refs/heads/main")[0], (QJsonObject{{"sha", "c1"}, {"force", false}}));

    EXPECT_EQ(ws.lastCommit(), (LastCommit{"c1", "https://github.example/o/r/commit/c1"}));
    EXPECT_TRUE(ws.changes().isEmpty());
    EXPECT_FALSE(Paths::prefs().contains("changes.s.o/r@main"));
    EXPECT_FALSE(ws.proposal());
    EXPECT_FALSE(ws.committing());
    // The tree is loaded again and the next read fetches the branch anew.
    ASSERT_TRUE(svc.waitForRequests(gh.lines().size() + 1));
    EXPECT_EQ(gh.lines().last(), "GET /repos/o/r/git/trees/main?recursive=1");
}

TEST_F(Commit, MovedBranchIsRetriedTwiceThenFails) {
    // One status for each try at moving the branch: the first and two retries.
    gh.commitFlow("main", {422, 422, 422});
    stageThree();
    const auto e = thrown<GitHubError>(ws.commit("m"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->status, 409);
    EXPECT_EQ(e->message, "Ветка изменилась во время коммита. Попробуйте ещё раз.");
    EXPECT_EQ(gh.lines().count("PATCH /repos/o/r/git/refs/heads/main"), 3);
    // Each try reads the branch again, so its commit gets the current head as parent.
    EXPECT_EQ(gh.lines().count("GET /repos/o/r/git/ref/heads/main"), 3);
    EXPECT_EQ(ws.changes().size(), 4);
    EXPECT_FALSE(ws.committing());

    svc.clearRequests();
    gh.commitFlow("main", {422, 200});
    QCoro::waitFor(ws.commit("m"));
    EXPECT_TRUE(ws.changes().isEmpty());
    // The ids count on across both calls: c1 to c3 were refused in the first, c4 got the 422 here
    // and c5 the 200.
    EXPECT_EQ(ws.lastCommit()->sha, "c5");  // the commit of the second attempt
}

TEST_F(Commit, RefusalsAndEarlyReturns) {
    EXPECT_FALSE(thrown<GitHubError>(ws.commit("m")));  // nothing staged: no request
    stageThree();
    const auto empty = thrown<GitHubError>(ws.commit(" \n "));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->message, "Введите сообщение коммита.");
    EXPECT_TRUE(gh.lines().isEmpty());

    // GitHub failing the branch's read is its failure, not a branch gone.
    svc.on("GET", "/api/github/api/repos/o/r/git/ref/heads/main", Answer::json(500, QByteArray("{}")));
    auto e = thrown<GitHubError>(ws.commit("m"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->status, 500);
    EXPECT_EQ(e->message, "GitHub: HTTP 500");
    EXPECT_FALSE(ws.committing());

    // The branch can be read again, so the refusal now comes from the reference update. It gets
    // its own message, not the one about a moved branch.
    gh.commitFlow("main", {403});
    e = thrown<GitHubError>(ws.commit("m"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->message, "GitHub не принял коммит (HTTP 403).");
    EXPECT_FALSE(ws.committing());
    EXPECT_EQ(ws.changes().size(), 4);

    // A 409 has two meanings here, told apart by its body: this error code means no GitHub
    // connection and becomes a 401, while a 409 without it can mean an empty repository.
    svc.on("GET", "/api/github/api/repos/o/r/git/ref/heads/main",
           Answer::json(409, QByteArray(R"({"error":"github_not_connected"})")));
    e = thrown<GitHubError>(ws.commit("m"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->status, 401);
}

TEST_F(Commit, ContentsWayForABranchWithoutHead) {
    svc.on("GET", "/api/github/api/repos/o/r/git/ref/heads/main",
           Answer::json(409, QByteArray(R"({"message":"empty"})")));
    // Shared by both PUT routes, so the ids follow the order of the uploads: p1, then p2.
    int puts = 0;
    auto put = [&](const RecordedRequest&) {
        ++puts;
        return Answer::json(201,
                            QJsonObject{{"commit", QJsonObject{{"sha", QString("p%1").arg(puts)}, {"html_url", "u"}}}});
    };
    svc.on("PUT", "/api/github/api/repos/o/r/contents/a.txt", put);
    svc.on("PUT", "/api/github/api/repos/o/r/contents/new%20file.md", put);
    stageThree();
    // Deletions cannot go this way: the run fails and keeps everything staged.
    const auto e = thrown<GitHubError>(ws.commit("m"));
    ASSERT_TRUE(e);
    // The deletion is found before the first upload, so no part of the changes reaches the branch.
    EXPECT_EQ(puts, 0);
    EXPECT_EQ(ws.changes().size(), 4);

    ws.discard("old.txt");
    ws.discard("run.sh");
    svc.clearRequests();
    QCoro::waitFor(ws.commit("m"));
    EXPECT_EQ(gh.lines().mid(0, 3), (QStringList{"GET /repos/o/r/git/ref/heads/main", "PUT /repos/o/r/contents/a.txt",
                                                 "PUT /repos/o/r/contents/new%20file.md"}));
    // No sha is sent, as GitHub asks for one only when a file is replaced.
    EXPECT_EQ(gh.bodies("PUT", "/repos/o/r/contents/a.txt")[0],
              (QJsonObject{{"message", "m"}, {"content", QString(QByteArray("A\n").toBase64())}, {"branch", "main"}}));
    // Each PUT makes a commit of its own, and the last one is reported.
    EXPECT_EQ(ws.lastCommit(), (LastCommit{"p2", "u"}));
    EXPECT_TRUE(ws.changes().isEmpty());
}

TEST_F(Commit, ChangesStagedDuringTheCommitStay) {
    gh.commitFlow();
    QCoro::waitFor(ws.stage("a.txt", QString("A\n")));
    // The reference update waits, and a file is staged meanwhile.
    Answer slow = Answer::json(200, QJsonObject{});
    slow.headDelayMs = 100;
    svc.on("PATCH", "/api/github/api/repos/o/r/git/refs/heads/main", slow);
    svc.clearRequests();
    auto running = ws.commit("m");
    // Once the blob is sent, the commit's content is settled, while the delayed branch update
    // still keeps it running.
    ASSERT_TRUE(svc.waitForRequests(3));  // ref, head commit, blob
    QCoro::waitFor(ws.stage("late.txt", QString("l\n")));
    QCoro::waitFor(std::move(running));
    // Success clears just the changes that were committed, not the whole list.
    ASSERT_EQ(ws.changes().size(), 1);
    EXPECT_EQ(ws.changes()[0].path, "late.txt");
}

// A refusal of the tree, of a file read or of the branch move shows the
// program's own words, one of the branch's first read GitHub's, as every
// refusal of GitHub's is told; GitHub's words go to the log whole, as they
// came.
TEST_F(Commit, GitHubRefusalsOfTreeFileAndBranchMoveAreLoggedWhole) {
    // 40 characters repeated 300 times make 12,000, with a direction override and a line feed in
    // each round, so any cut or cleaning would show in the log.
    const QString words = QString::fromUtf8("Resource not accessible \u202eby integration\n").repeated(300);
    const QByteArray refusal = QJsonDocument(QJsonObject{{"message", words}}).toJson(QJsonDocument::Compact);
    struct Case {
        const char* name;
        int status;
        const char* path;  // as logged: the GitHub path without its query
        std::function<void()> act;
    };
    // The cases run in order on one workspace, and the refused branch read of the first stays set
    // until commitFlow in the second replaces it.
    const Case cases[] = {
        {"branch read", 403, "/repos/o/r/git/ref/heads/main",
         [&] {
             svc.on("GET", "/api/github/api/repos/o/r/git/ref/heads/main", Answer::json(403, refusal));
             stageThree();
             const auto e = thrown<GitHubError>(ws.commit("m"));
             ASSERT_TRUE(e);
             EXPECT_EQ(e->status, 403);
             EXPECT_TRUE(e->message.startsWith("GitHub: Resource not accessible by integration "));
             EXPECT_TRUE(e->message.endsWith(
                 QString::fromUtf8(" Проверьте, что у токена есть доступ к репозиторию (Contents: read & write).")));
             EXPECT_EQ(ws.changes().size(), 4);
         }},
        {"branch move", 403, "/repos/o/r/git/refs/heads/main",
         [&] {
             gh.commitFlow("main", {403});
             // Must follow commitFlow, whose own 403 for this route would not carry the long
             // message.
             svc.on("PATCH", "/api/github/api/repos/o/r/git/refs/heads/main", Answer::json(403, refusal));
             stageThree();
             const auto e = thrown<GitHubError>(ws.commit("m"));
             ASSERT_TRUE(e);
             EXPECT_EQ(e->message, "GitHub не принял коммит (HTTP 403).");
         }},
        {"file read", 500, "/repos/o/r/contents/src/b%20c.txt",
         [&] {
             gh.file("src/b%20c.txt", Answer::json(500, refusal));
             const auto e = thrown<GitHubError>(ws.original("src/b c.txt"));
             ASSERT_TRUE(e);
             EXPECT_EQ(e->message, "Не удалось прочитать src/b c.txt (HTTP 500).");
         }},
        {"tree", 403, "/repos/o/r/git/trees/main",
         [&] {
             svc.on("GET", "/api/github/api/repos/o/r/git/trees/main", Answer::json(403, refusal));
             // Unlike commit, loadTree does not throw on a refusal; the error is left in
             // treeError.
             QCoro::waitFor(ws.loadTree());
             EXPECT_EQ(ws.treeError(), "Не удалось открыть o/r@main (HTTP 403).");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case, so the single line expected below cannot come from an earlier
        // one.
        WarningLog log;
        c.act();
        // The path goes in first, and its "%20" then reads as place marker 20; arg fills the
        // lowest marker, so the status still lands in %2. The words are joined on afterwards and
        // never searched for markers.
        const QString line =
            QStringLiteral("[tavlen] GitHub refused %1 with %2: ").arg(QString::fromLatin1(c.path)).arg(c.status) +
            OutsideWords::logged(words);
        EXPECT_EQ(log.lines().filter(QStringLiteral("GitHub refused")), QStringList{line});
    }
    // A refusal without GitHub's words writes nothing it could not read.
    WarningLog log;
    svc.on("GET", "/api/github/api/repos/o/r/git/trees/main",
           Answer::text(502, "<html>bad gateway</html>", "text/html"));
    QCoro::waitFor(ws.loadTree());
    EXPECT_EQ(ws.treeError(), "Не удалось открыть o/r@main (HTTP 502).");
    EXPECT_TRUE(log.lines().filter(QStringLiteral("GitHub refused")).isEmpty());
}
