#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "service/api.h"
#include "service/github_error.h"

namespace tavlen {

// The GitHub REST calls go through the service's proxy ("/api/github/api"
// followed by the GitHub path); the client never holds a GitHub token.
//
//   const QString path = githubPath({"repos", owner, repo, "contents", "src", "a b.cpp"});
//   GitHubReply r = co_await API::shared().github(path, "GET", std::nullopt, "application/vnd.github.raw");
//   J tree = co_await API::shared().githubJSON(githubPath({"repos", owner, repo, "git", "trees", sha}, "recursive=1"));
//
// `github` returns any status but the not-connected signals (header
// "x-github-status: 401", 401, or a 409 naming "github_not_connected"), which
// throw `GitHubError::notConnected()`. `githubJSON` throws `GitHubError` for
// every status outside 2xx. Both throw `APIError` when the transfer fails, and
// `APIError::server("invalid_id", 400)` before any request when a path segment
// is empty, "." or "..", or holds a control character.
struct GitHubReply {
    int status = 0;
    QByteArray data;
};

// A GitHub path from its segments, each percent-encoded on its own ("/"
// inside a segment becomes %2F), with an optional query written as is.
// Throws `APIError::server("invalid_id", 400)` for a segment that is empty,
// "." or "..", or holds a control character.
QString githubPath(const QStringList& segments, const QString& query = QString());

// Checks a GitHub path as `github` receives it: it begins with "/" and no
// segment of it, percent-decoded, is empty, "." or "..", or holds a control
// character. Throws the same error as `githubPath`.
void checkGitHubPath(const QString& path);

// Keeps GitHub's words of a refusal to `path` (the "message" of the reply's
// JSON object) whole in the program's log, whatever the window shows of
// them. A reply without such words writes nothing. Gives the words.
std::optional<QString> logGitHubRefusal(const QString& path, const GitHubReply& reply);

// GitHub's refusal to `path` as the window tells it: logged whole, then
// `GitHubError::failed` with its words, or with its status where it has none.
GitHubError gitHubRefused(const QString& path, const GitHubReply& reply);

}  // namespace tavlen
