// The commit of the staged changes: one commit through GitHub's Git
// database, or file by file through the contents endpoint when the branch has
// no head yet.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <functional>

#include "engine/workspace.h"
#include "service/api.h"
#include "service/github.h"

namespace tavlen {

namespace {

constexpr int kRefRetries = 2;

QString base64Of(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// The request bodies are built outside the coroutines: GCC 12 cannot keep
// brace-initialised string literals in a coroutine frame.
QJsonObject blobBody(const QString& content) {
    return QJsonObject{{"content", base64Of(content)}, {"encoding", "base64"}};
}

QJsonObject treeEntry(const QString& path, const QString& mode, const QJsonValue& sha) {
    return QJsonObject{{"path", path}, {"mode", mode}, {"type", "blob"}, {"sha", sha}};
}

QJsonObject treeBody(const QString& baseTree, const QJsonArray& entries) {
    return QJsonObject{{"base_tree", baseTree}, {"tree", entries}};
}

QJsonObject commitBody(const QString& message, const QString& tree, const QString& parent) {
    return QJsonObject{{"message", message}, {"tree", tree}, {"parents", QJsonArray{parent}}};
}

QJsonObject refBody(const QString& sha) {
    return QJsonObject{{"sha", sha}, {"force", false}};
}

QJsonObject contentsBody(const QString& message, const QString& content, const QString& branch) {
    return QJsonObject{{"message", message}, {"content", base64Of(content)}, {"branch", branch}};
}

// Ends the committing state however the run ends.
struct CommittingGuard {
    QPointer<Workspace> ws;
    std::function<void()> clear;
    ~CommittingGuard() {
        if (ws) clear();
    }
};

}  // namespace

QCoro::Task<void> Workspace::commit(QString message) {
    if (!repo_) co_return;
    if (changes_.isEmpty()) co_return;
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty()) throw GitHubError(400, QStringLiteral("Введите сообщение коммита."));
    setCommitting(true);
    CommittingGuard guard{this, [this] { setCommitting(false); }};
    co_await runCommit(repoPath(), repo_->branch, trimmed);
}

QCoro::Task<void> Workspace::runCommit(QString path, QString branch, QString message) {
    QPointer<Workspace> self(this);
    const QString refPath = path + QStringLiteral("/git/ref/heads/") + encPath(branch);
    const GitHubReply ref = co_await API::shared().github(refPath);
    if (!self) co_return;
    if (ref.status == 409 || ref.status == 404) {
        co_await commitByContents(path, branch, message);
        co_return;
    }
    // A branch that is not there reads as 404 (or 409 when the repository
    // is empty); any other refusal is GitHub's own (no access, a failure of
    // its own), and naming the branch missing would send the user looking
    // for the wrong fault.
    if (ref.status < 200 || ref.status > 299) throw gitHubRefused(refPath, ref);
    QString head = J::parse(ref.data)["object"]["sha"].str(QString());
    for (int retry = 0;; ++retry) {
        const J headCommit = co_await API::shared().githubJSON(path + QStringLiteral("/git/commits/") + enc(head));
        if (!self) co_return;
        const QString baseTree = headCommit["tree"]["sha"].str(QString());
        const QList<Change> sent = changes_;
        QJsonArray entries;
        for (const Change& c : sent) {
            QJsonValue sha = QJsonValue::Null;
            if (c.content) {
                const J blob = co_await API::shared().githubJSON(path + QStringLiteral("/git/blobs"), "POST",
                                                                 blobBody(*c.content));
                if (!self) co_return;
                sha = blob["sha"].str(QString());
            }
            // A file keeps the mode the tree gave it (executable, link); only
            // a file the tree does not know is a plain file.
            entries.append(treeEntry(c.path, modes_.value(c.path, QStringLiteral("100644")), sha));
        }
        const J tree =
            co_await API::shared().githubJSON(path + QStringLiteral("/git/trees"), "POST", treeBody(baseTree, entries));
        if (!self) co_return;
        const J made = co_await API::shared().githubJSON(path + QStringLiteral("/git/commits"), "POST",
                                                         commitBody(message, tree["sha"].str(QString()), head));
        if (!self) co_return;
        const QString movedPath = path + QStringLiteral("/git/refs/heads/") + encPath(branch);
        const GitHubReply moved =
            co_await API::shared().github(movedPath, "PATCH", refBody(made["sha"].str(QString())));
        if (!self) co_return;
        if (moved.status >= 200 && moved.status <= 299) {
            done(made["sha"].str(QString()), made["html_url"].str(QString()), sent);
            co_return;
        }
        if (moved.status != 409 && moved.status != 422) {
            logGitHubRefusal(movedPath, moved);
            throw GitHubError(moved.status, QStringLiteral("GitHub не принял коммит (HTTP ") +
                                                QString::number(moved.status) + QStringLiteral(")."));
        }
        if (retry == kRefRetries)
            throw GitHubError(409, QStringLiteral("Ветка изменилась во время коммита. Попробуйте ещё раз."));
        const J again = co_await API::shared().githubJSON(refPath);
        if (!self) co_return;
        head = again["object"]["sha"].str(QString());
    }
}

QCoro::Task<void> Workspace::commitByContents(QString path, QString branch, QString message) {
    QPointer<Workspace> self(this);
    const QList<Change> sent = changes_;
    // The contents endpoint cannot delete; a run that skipped the deletions
    // would report them done while they stay on GitHub.
    for (const Change& c : sent)
        if (!c.content)
            throw GitHubError(409, QStringLiteral("У ветки ") + branch +
                                       QStringLiteral(" ещё нет коммитов, и удаление файлов так не отправить. "
                                                      "Уберите удаления из списка изменений и повторите."));
    J last;
    for (const Change& c : sent) {
        last = co_await API::shared().githubJSON(path + QStringLiteral("/contents/") + encPath(c.path), "PUT",
                                                 contentsBody(message, *c.content, branch));
        if (!self) co_return;
    }
    done(last["commit"]["sha"].str(QString()), last["commit"]["html_url"].str(QString()), sent);
}

void Workspace::done(const QString& sha, const QString& url, const QList<Change>& sent) {
    setLastCommit(LastCommit{sha, url});
    // Only what was sent leaves the list; a change staged while the commit
    // ran stays, measured against what the branch now holds.
    QHash<QString, std::optional<QString>> committed;
    for (const Change& c : sent) committed.insert(c.path, c.content);
    QList<Change> left;
    for (Change c : changes_) {
        if (sent.contains(c)) continue;
        if (const auto it = committed.constFind(c.path); it != committed.constEnd()) c.original = *it;
        if (c.content == c.original) continue;
        left.append(c);
    }
    setChanges(left);
    setProposal(std::nullopt);
    base_.clear();
    lossy_.clear();
    [](QPointer<Workspace> self) -> QCoro::Task<void> {
        if (self) co_await self->loadTree();
    }(this);
}

}  // namespace tavlen
