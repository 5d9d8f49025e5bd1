/*
 * Carries GitHub REST calls through the service's proxy and sorts the replies. `API::github`
 * checks the path, sends the request and turns the not-connected signals into an exception; other
 * statuses go back to the caller. `API::githubJSON` builds on it, parsing a success and turning
 * the rest into a `GitHubError` through `gitHubRefused`, which logs the refusal first. Paths are
 * checked in the percent-encoded form that `githubPath` builds.
 */
#include "service/github.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "service/event_stream.h"
#include "service/outside_words.h"

namespace tavlen {

QString githubPath(const QStringList& segments, const QString& query) {
    QString path;
    for (const QString& s : segments) path += QLatin1Char('/') + API::segment(s);
    if (!query.isEmpty()) path += QLatin1Char('?') + query;
    return path;
}

void checkGitHubPath(const QString& path) {
    // The query is cut off before the check, so its slashes and dots are not taken for path
    // segments.
    const QString part = path.section(QLatin1Char('?'), 0, 0);
    if (!part.startsWith(QLatin1Char('/'))) throw APIError::server(QStringLiteral("invalid_id"), 400);
    // Splitting comes before decoding, so a "%2F" stays inside its segment: "/a%2Fb" is the one
    // segment "a/b". A path of just "/" yields one empty segment, which is refused.
    const QStringList segments = part.mid(1).split(QLatin1Char('/'));
    for (const QString& s : segments) {
        // The check runs on the decoded text, so "%2e%2e" counts as "..".
        API::segment(QUrl::fromPercentEncoding(s.toUtf8()));
    }
}

namespace {

// Gives none when the body is not a JSON object or its "message" is not a string. An empty message
// still counts as words, and `GitHubError::failed` then puts the status in its place.
std::optional<QString> wordsOf(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonValue m = doc.object().value(QLatin1String("message"));
    if (!m.isString()) return std::nullopt;
    return m.toString();
}

}  // namespace

std::optional<QString> logGitHubRefusal(const QString& path, const GitHubReply& reply) {
    const std::optional<QString> words = wordsOf(reply.data);
    if (words)
        qWarning("[tavlen] GitHub refused %s with %d: %s", qUtf8Printable(path.section(QLatin1Char('?'), 0, 0)),
                 reply.status, qUtf8Printable(OutsideWords::logged(*words)));
    return words;
}

GitHubError gitHubRefused(const QString& path, const GitHubReply& reply) {
    // The window shows a part of GitHub's words at most; all of them are
    // kept in the log.
    const std::optional<QString> words = logGitHubRefusal(path, reply);
    return GitHubError::failed(reply.status, words.value_or(QStringLiteral("HTTP ") + QString::number(reply.status)));
}

// The parameters are taken by value because the coroutine suspends at `co_await`, when references
// to a caller's temporaries could already dangle.
QCoro::Task<GitHubReply> API::github(QString path, QByteArray method, std::optional<QJsonValue> body,
                                     std::optional<QByteArray> accept) {
    checkGitHubPath(path);
    HttpRequest req = request(QStringLiteral("/api/github/api") + path, method, body);
    req.setHeader("Accept", accept.value_or(QByteArray("application/vnd.github+json")));
    const Response r = co_await perform(std::move(req));
    // Status 0 is handed back as it is, ahead of the tests that read a meaning from headers or
    // status.
    if (r.status == 0) co_return GitHubReply{0, r.body};

    const auto& headers = r.headers;
    // The proxy's header is looked at before the reply's own status, so a "401" there counts as
    // not connected even when the reply is a 200. Any other value leaves the decision to the
    // status below.
    for (const auto& [name, value] : headers) {
        if (name.compare("x-github-status", Qt::CaseInsensitive) == 0) {
            if (value == "401") throw GitHubError::notConnected();
            break;  // only the first header of that name counts
        }
    }
    if (r.status == 409) {
        // A 409 can also be GitHub's own conflict, so the body decides: the marker must appear in
        // its first 300 bytes, and those must be valid UTF-8.
        const QByteArray head = r.body.left(300);
        if (EventStream::isValidUtf8(head) && head.contains("github_not_connected")) throw GitHubError::notConnected();
        co_return GitHubReply{409, r.body};
    }
    if (r.status == 401) throw GitHubError::notConnected();
    co_return GitHubReply{r.status, r.body};
}

QCoro::Task<J> API::githubJSON(QString path, QByteArray method, std::optional<QJsonValue> body) {
    // The path is moved into the call below, so a copy is kept for the refusal's log line.
    const QString asked = path;
    const GitHubReply r = co_await github(std::move(path), std::move(method), std::move(body), std::nullopt);
    if (r.status >= 200 && r.status <= 299) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.data, &error);
        const bool parsed = error.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray());
        // A 2xx reply whose body is empty or not JSON is still a success and gives the missing
        // view rather than an error.
        co_return parsed ? J(doc) : J();
    }
    throw gitHubRefused(asked, r);
}

}  // namespace tavlen
