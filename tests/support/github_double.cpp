/*
 * Registers canned GitHub replies on the ServiceDouble and reads its request log back for
 * assertions. A test calls the setup methods before the requests they answer; lines() and bodies()
 * then filter what was recorded. Most replies are fixed when registered, while blob and commit ids
 * come from counters that advance per request, so the object must outlive those requests.
 */
#include "github_double.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

GitHubDouble::GitHubDouble(ServiceDouble& svc, QByteArray owner, QByteArray repo)
    : svc_(svc), owner_(std::move(owner)), repo_(std::move(repo)) {}

// An empty login leaves the member out of the reply. The status is fixed here: a DELETE of the
// token does not turn `connected` to false.
void GitHubDouble::status(bool connected, const QByteArray& login) {
    QJsonObject body{{"connected", connected}};
    if (!login.isEmpty()) body.insert("login", QString::fromUtf8(login));
    svc_.on("GET", "/api/github/status", Answer::json(200, body));
    svc_.on("DELETE", "/api/github/token", Answer::empty(204));
}

void GitHubDouble::tree(const QByteArray& branchSegment, const QList<GitFile>& files) {
    QJsonArray entries;
    QStringList dirs;
    for (const GitFile& f : files) {
        // Everything before the last slash: "src/b.ts" gives "src", while "a.txt" gives an empty
        // string and so no directory entry.
        const QString dir = f.path.section('/', 0, -2);
        if (!dir.isEmpty() && !dirs.contains(dir)) {
            dirs << dir;
            entries.append(QJsonObject{{"path", dir}, {"type", "tree"}, {"mode", "040000"}});
        }
        entries.append(QJsonObject{{"path", f.path},
                                   {"type", "blob"},
                                   {"mode", QString::fromLatin1(f.mode)},
                                   {"size", double(f.content.size())}});
        // Slashes stay unencoded so the path keeps its segments: "a b/c.txt" is registered as
        // "a%20b/c.txt".
        file(QUrl::toPercentEncoding(f.path, "/"), Answer::text(200, f.content, "application/vnd.github.raw"));
    }
    svc_.on("GET", proxy(repoPath() + "/git/trees/" + branchSegment),
            Answer::json(200, QJsonObject{{"sha", "t1"}, {"tree", entries}, {"truncated", false}}));
}

void GitHubDouble::file(const QByteArray& encodedPath, const Answer& answer) {
    svc_.on("GET", proxy(repoPath() + "/contents/" + encodedPath), answer);
}

void GitHubDouble::commitFlow(const QByteArray& branchSegment, const QList<int>& patchStatuses) {
    svc_.on("GET", proxy(repoPath() + "/git/ref/heads/" + branchSegment),
            Answer::json(200, QJsonObject{{"ref", "refs/heads/main"}, {"object", QJsonObject{{"sha", "h1"}}}}));
    svc_.on("GET", proxy(repoPath() + "/git/commits/h1"),
            Answer::json(200, QJsonObject{{"sha", "h1"}, {"tree", QJsonObject{{"sha", "t1"}}}}));
    svc_.on("POST", proxy(repoPath() + "/git/blobs"), [this](const RecordedRequest&) {
        return Answer::json(201, QJsonObject{{"sha", QStringLiteral("b%1").arg(++blobs_)}});
    });
    svc_.on("POST", proxy(repoPath() + "/git/trees"), Answer::json(201, QJsonObject{{"sha", "t2"}}));
    // Counted when the request arrives, so a second attempt after a refused reference update gets
    // "c2", though the branch reference still answers "h1".
    svc_.on("POST", proxy(repoPath() + "/git/commits"), [this](const RecordedRequest&) {
        const QString sha = QStringLiteral("c%1").arg(++commits_);
        return Answer::json(201, QJsonObject{{"sha", sha}, {"html_url", "https://github.example/o/r/commit/" + sha}});
    });
    // One answer per status, in order: {422, 200} refuses the first update with a message and
    // accepts the second.
    QList<Answer> patches;
    for (int status : patchStatuses)
        patches << (status >= 200 && status < 300 ? Answer::json(status, QJsonObject{{"object", QJsonObject{}}})
                                                  : Answer::json(status, QJsonObject{{"message", "Update is not a fast forward"}}));
    svc_.queue("PATCH", proxy(repoPath() + "/git/refs/heads/" + branchSegment), patches);
}

QStringList GitHubDouble::lines() const {
    QStringList out;
    for (const RecordedRequest& r : svc_.requests()) {
        // Leaves out calls outside the proxy, such as the status and token ones.
        if (!r.path.startsWith("/api/github/api")) continue;
        out << QString::fromLatin1(r.method + ' ' + r.path.mid(int(qstrlen("/api/github/api"))));
    }
    return out;
}

QList<QJsonObject> GitHubDouble::bodies(const QByteArray& method, const QByteArray& githubPath) const {
    QList<QJsonObject> out;
    for (const RecordedRequest& r : svc_.requests())
        if (r.method == method && r.pathOnly() == proxy(githubPath)) out << r.json();
    return out;
}
