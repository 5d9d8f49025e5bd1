// The session's talk with the service about GitHub: the connection status,
// the repository and branch lists, the branch tree and the CI report.
#include <QPointer>

#include "engine/demo_agent.h"
#include "engine/demo_data.h"
#include "engine/workspace.h"
#include "service/api.h"
#include "service/github.h"
#include "service/fmt.h"

namespace tavlen {

namespace {

// GitHub's words only: a member of another type (a number, a boolean, an
// object) says nothing the report can show.
std::optional<QString> words(const J& value) {
    if (!value.raw || !value.raw->isString()) return std::nullopt;
    return value.raw->toString();
}

bool remoteDemo() {
    return qEnvironmentVariable("TAVLEN_DEMO") == u"1";
}

// Letters, marks and digits of any script pass unescaped, along with four ASCII signs; the rest,
// the slash and the space among them, is escaped.
bool keptInSegment(char32_t c) {
    if (c == U'-' || c == U'.' || c == U'_' || c == U'~') return true;
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            return true;
        default:
            return false;
    }
}

GitHubError badSegment() {
    return GitHubError(400, QStringLiteral("Invalid path segment: empty, \".\", \"..\" or a control character."));
}

}  // namespace

// Makes one path segment of any text: the branch "feature/a b" becomes "feature%2Fa%20b" and so
// cannot split into two segments. Throws for text that cannot stand as a segment, so callers must
// be ready for a GitHubError before any request is sent.
QString Workspace::enc(const QString& s) {
    // An empty or dotted segment would make the address point to another resource once the path is
    // resolved.
    if (s.isEmpty() || s == u"." || s == u"..") throw badSegment();
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        char32_t code = c.unicode();
        qsizetype width = 1;
        // Characters beyond the 16-bit range come as two halves; they are joined here so that the
        // category test and the UTF-8 bytes are those of the whole character.
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, s[i + 1]);
            width = 2;
        } else if (c.isSurrogate()) {
            throw badSegment();  // a lone half cannot be written as UTF-8
        }
        // Control characters: those below the space, DELETE, and the block from 0x80 to 0x9f.
        if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0)) throw badSegment();
        const QString piece = s.mid(i, width);
        if (keptInSegment(code)) {
            out += piece;
        } else {
            for (const char byte : piece.toUtf8())
                out += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
        }
        // The loop itself steps over one unit; this skips the second half of a pair.
        i += width - 1;
    }
    return out;
}

// Escapes piece by piece so the slashes between directories survive. Empty pieces are dropped:
// "/a//b/" gives "a/b".
QString Workspace::encPath(const QString& p) {
    QStringList out;
    for (const QString& piece : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) out.append(enc(piece));
    return out.join(QLatin1Char('/'));
}

QString Workspace::repoPath() const {
    if (!repo_) return {};
    return QStringLiteral("/repos/") + enc(repo_->owner) + QLatin1Char('/') + enc(repo_->name);
}

QCoro::Task<void> Workspace::refreshStatus() {
    if (remoteDemo()) {
        setConnected(true);
        setLogin(DemoData::agentLogin());
        co_return;
    }
    // Numbers this request. The counter is shared with disconnectGitHub, so whichever of the two
    // began last decides what is shown.
    const quint64 asked = ++status_;
    QPointer<Workspace> self(this);
    API::Raw reply;
    try {
        reply = co_await API::shared().callRaw(QStringLiteral("/api/github/status"), "GET", std::nullopt);
    } catch (...) {
        // A failed request leaves the connection and the login as they were shown.
        co_return;
    }
    // A later binding or disconnect owns the fields now.
    if (!self || status_ != asked) co_return;
    setConnected(reply.json["connected"].boolean());
    setLogin(reply.json["login"].str());
}

// The local state is cleared after the service has confirmed the removal. A failure is thrown on
// to the caller once the status has been read again.
QCoro::Task<void> Workspace::disconnectGitHub() {
    const quint64 asked = ++status_;
    QPointer<Workspace> self(this);
    // The exception is kept for later because co_await is not allowed inside a catch block.
    std::exception_ptr failure;
    try {
        co_await API::shared().callRaw(QStringLiteral("/api/github/token"), "DELETE", std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
        // The token may still be there: show what the service says, not a
        // disconnection that did not happen.
        if (status_ == asked) co_await refreshStatus();
        std::rethrow_exception(failure);
    }
    // A status request begun during the wait has taken over the fields, so neither they nor the
    // open repository are touched here.
    if (status_ != asked) co_return;
    setConnected(false);
    setLogin(std::nullopt);
    co_await open(std::nullopt);
}

// Reads at most three pages, 300 repositories. With 140 of them the second page brings 40 and ends
// the loop; with exactly 100 a second, empty page is asked for.
QCoro::Task<QList<RepoItem>> Workspace::repositories() {
    if (remoteDemo()) co_return DemoAgent::repositories();
    QList<RepoItem> out;
    for (int page = 1; page <= 3; ++page) {
        const J reply = co_await API::shared().githubJSON(
            QStringLiteral("/user/repos?per_page=100&page=") + QString::number(page) +
            QStringLiteral("&sort=updated&affiliation=owner,collaborator,organization_member"));
        const QList<J> items = reply.array();
        for (const J& e : items) out.append(RepoItem::from(e));
        if (items.size() < 100) break;
    }
    co_return out;
}

QCoro::Task<QList<BranchItem>> Workspace::branches(RepoItem item) {
    if (remoteDemo()) co_return DemoAgent::branches(item);
    const J reply = co_await API::shared().githubJSON(QStringLiteral("/repos/") + enc(item.owner) + QLatin1Char('/') +
                                                      enc(item.name) + QStringLiteral("/branches?per_page=100"));
    QList<BranchItem> out;
    for (const J& e : reply.array()) out.append(BranchItem::from(e));
    // Brings the default branch to the front and leaves the others in the order GitHub gave. If it
    // is not among the 100 branches asked for, the list stays as it is.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].name != item.defaultBranch) continue;
        out.move(i, 0);
        break;
    }
    co_return out;
}

QCoro::Task<void> Workspace::loadTree() {
    if (!repo_) co_return;
    if (remoteDemo()) {
        setPaths(DemoAgent::treePaths());
        co_return;
    }
    // A copy, since the open repository can change during the wait and the error text must name
    // the one that was asked for.
    const RepoSel sel = *repo_;
    const quint64 gen = gen_;
    QPointer<Workspace> self(this);
    // Loads can overlap when the branch is switched quickly; the loading mark goes out when the
    // last of them has ended.
    ++treeLoads_;
    setLoadingTree(true);
    std::exception_ptr failure;
    GitHubReply reply;
    const QString asked = repoPath() + QStringLiteral("/git/trees/") + enc(sel.branch);
    try {
        reply = co_await API::shared().github(asked + QStringLiteral("?recursive=1"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // Counted down before the generation is compared: a dropped reply must still end its own load,
    // or the loading mark would stay on.
    --treeLoads_;
    if (treeLoads_ == 0) setLoadingTree(false);
    // A reply for a repository or branch that is no longer open is dropped.
    if (gen_ != gen) co_return;
    // GitHub answers this way for a repository without commits. That is an empty tree and not an
    // error, so the paths and the error are both cleared.
    if (!failure && (reply.status == 409 || (reply.status == 404 && reply.data.toLower().contains("empty")))) {
        setPaths({});
        setTreeError(std::nullopt);
        co_return;
    }
    // On a refusal the error is set and setPaths is not called, so the paths read before are not
    // replaced.
    if (!failure && (reply.status < 200 || reply.status > 299)) {
        logGitHubRefusal(asked, reply);
        setTreeError(QStringLiteral("Не удалось открыть ") + sel.owner + QLatin1Char('/') + sel.name +
                     QLatin1Char('@') + sel.branch + QStringLiteral(" (HTTP ") + QString::number(reply.status) +
                     QStringLiteral(")."));
        co_return;
    }
    if (failure) {
        try {
            // Thrown again just to sort it by type. The two service errors carry their own wording
            // and come before the general what(); a 401 also means that GitHub no longer counts as
            // connected.
            std::rethrow_exception(failure);
        } catch (const GitHubError& e) {
            setTreeError(e.message);
            if (e.status == 401) setConnected(false);
        } catch (const APIError& e) {
            setTreeError(e.errorDescription());
        } catch (const std::exception& e) {
            setTreeError(QString::fromUtf8(e.what()));
        }
        co_return;
    }
    QStringList paths;
    QHash<QString, qint64> sizes;
    QHash<QString, QString> modes;
    for (const J& e : J::parse(reply.data)["tree"].array()) {
        // Directories and submodules are left out, which is why the file layer recognises a
        // directory by the paths beneath it.
        if (e["type"].str() != QStringLiteral("blob")) continue;
        const QString path = e["path"].str(QString());
        paths.append(path);
        sizes.insert(path, Fmt::integer(e["size"].num(0)).value_or(0));
        if (const auto mode = e["mode"].str()) modes.insert(path, *mode);
    }
    // Sizes and modes are in place before setPaths, so whatever reacts to the new paths finds the
    // matching data.
    sizes_ = std::move(sizes);
    modes_ = std::move(modes);
    setPaths(paths);
    setTreeError(std::nullopt);
}

// Gives the agent a plain text: a line with the short commit hash, then one line per check with
// its state, a tab and its name. Request failures are not caught here and reach the caller.
QCoro::Task<QString> Workspace::checks() {
    if (!repo_) co_return QStringLiteral("No repository.");
    // The path and the branch are read before the first wait, as the open repository may change
    // between the three requests.
    const QString path = repoPath();
    const QString branch = repo_->branch;
    const J head = co_await API::shared().githubJSON(path + QStringLiteral("/commits/") + enc(branch));
    // The branch is resolved to a commit once, so both reports below speak of the same commit even
    // if someone pushes meanwhile.
    const QString sha = words(head["sha"]).value_or(QString());
    const J runs = co_await API::shared().githubJSON(path + QStringLiteral("/commits/") + sha +
                                                     QStringLiteral("/check-runs?per_page=50"));
    const J statuses =
        co_await API::shared().githubJSON(path + QStringLiteral("/commits/") + sha + QStringLiteral("/status"));
    QStringList lines;
    for (const J& r : runs["check_runs"].array()) {
        // A run has no conclusion until it finishes; until then its status stands in, giving for
        // example "in_progress", a tab and "build".
        const QString state = words(r["conclusion"]).value_or(words(r["status"]).value_or(QString()));
        lines.append(state + QLatin1Char('\t') + words(r["name"]).value_or(QString()));
    }
    // Commit statuses are GitHub's other reporting channel, apart from check runs, and are added
    // in the same form.
    for (const J& s : statuses["statuses"].array())
        lines.append(words(s["state"]).value_or(QString()) + QLatin1Char('\t') +
                     words(s["context"]).value_or(QString()));
    co_return QStringLiteral("HEAD ") + sha.left(7) + QLatin1Char('\n') +
        (lines.isEmpty() ? QStringLiteral("No checks reported for this commit.") : lines.join(QLatin1Char('\n')));
}

}  // namespace tavlen
