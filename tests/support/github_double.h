#pragma once
// The GitHub side of the service double: the proxy paths under
// "/api/github/api" that the repository session calls, answered from a small
// in-memory repository. Requests are recorded by the ServiceDouble; `lines()`
// gives them as "METHOD path" with the proxy prefix cut, raw as sent.
//
//   ServiceDouble svc;  API::resetSharedForTests(svc.origin());
//   GitHubDouble gh(svc);                       // repository o/r, branch main
//   gh.status(true, "octo");
//   gh.tree("main", {{"a.txt", "hello\n"}, {"src/b.ts", "x\n"}});   // tree and contents
//   gh.commitFlow();                           // ref, head commit, blobs, tree, commit, ref update
//   ... co_await ws.commit("feat: x") ...
//   EXPECT_EQ(gh.lines().last(), "PATCH /repos/o/r/git/refs/heads/main");
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "service_double.h"

struct GitFile {
    QString path;
    QByteArray content;
    QByteArray mode = "100644";
};

class GitHubDouble {
public:
    explicit GitHubDouble(ServiceDouble& svc, QByteArray owner = "o", QByteArray repo = "r");

    static QByteArray proxy(const QByteArray& githubPath) { return "/api/github/api" + githubPath; }
    // "/repos/<owner>/<repo>"
    QByteArray repoPath() const { return "/repos/" + owner_ + "/" + repo_; }

    // "/api/github/status" and "DELETE /api/github/token".
    void status(bool connected, const QByteArray& login = "octo");
    // The recursive tree of a branch (its segment as sent) and each file's
    // contents at "/contents/<path>".
    void tree(const QByteArray& branchSegment, const QList<GitFile>& files);
    // One file's raw contents (path as sent, encoded).
    void file(const QByteArray& encodedPath, const Answer& answer);
    // The Git database way: the branch reference at head "h1" whose tree is
    // "t1", blobs "b1", "b2", …, tree "t2", commits "c1", "c2", … and the
    // reference updates answered with `patchStatuses` in turn (the last one
    // stays).
    void commitFlow(const QByteArray& branchSegment = "main", const QList<int>& patchStatuses = {200});
    // Every request to the GitHub proxy as "METHOD path".
    QStringList lines() const;
    // The JSON bodies of the requests to a proxy path (method and path as in `lines`).
    QList<QJsonObject> bodies(const QByteArray& method, const QByteArray& githubPath) const;

private:
    ServiceDouble& svc_;
    QByteArray owner_;
    QByteArray repo_;
    int blobs_ = 0;
    int commits_ = 0;
};
