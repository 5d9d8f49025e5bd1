#pragma once
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/diff_cache.h"
#include "model/branch_item.h"
#include "model/change.h"
#include "model/last_commit.h"
#include "model/proposal.h"
#include "model/repo_item.h"
#include "model/repo_sel.h"

namespace tavlen {

// The GitHub repository session of the coding agent: the chosen repository
// and branch, its file tree, a cache of the branch versions of files and the
// changes staged for review. Bound to the account scope; staged changes are
// kept in the preferences per scope, repository and branch (owner-only file).
// Every GitHub call goes through the service's proxy; nothing reaches GitHub
// before the user commits.
//
// What the views call:
//   read:    connected(), login(), repo(), paths(), treeError(), loadingTree(),
//            changes(), proposal(), committing(), lastCommit(), showChanges(),
//            showPicker(), allPaths(), diffOf(change) (the cached diff and
//            counts, or null while they are computed aside; diffReady(path)
//            follows), diff(change) (awaited)
//   flags:   setShowChanges(bool), setShowPicker(bool)
//   work:    refreshStatus(), disconnectGitHub() (throws on failure after
//            re-reading the status), repositories(), branches(item),
//            open(sel), discard(path), commit(message)
// Each published field has its own changed signal.
class Workspace : public QObject {
    Q_OBJECT
public:
    // The most of a file the session reads, in bytes; the agent's edits stay
    // within it too.
    static constexpr qsizetype kLongestText = 1000000;

    explicit Workspace(QObject* parent = nullptr);

    // Published state.
    std::optional<bool> connected() const { return connected_; }  // none until known
    void setConnected(std::optional<bool> v);
    std::optional<QString> login() const { return login_; }
    void setLogin(std::optional<QString> v);
    std::optional<RepoSel> repo() const { return repo_; }
    void setRepo(std::optional<RepoSel> v);
    QStringList paths() const { return paths_; }  // blob paths of the loaded tree
    void setPaths(const QStringList& v);
    std::optional<QString> treeError() const { return treeError_; }
    bool loadingTree() const { return loadingTree_; }
    QList<Change> changes() const { return changes_; }
    // Every assignment stores the changes at once (save()).
    void setChanges(const QList<Change>& v);
    std::optional<Proposal> proposal() const { return proposal_; }
    void setProposal(std::optional<Proposal> v);
    bool committing() const { return committing_; }
    std::optional<LastCommit> lastCommit() const { return lastCommit_; }
    // View flags: the session itself never changes them.
    bool showChanges() const { return showChanges_; }
    void setShowChanges(bool v);
    bool showPicker() const { return showPicker_; }
    void setShowPicker(bool v);

    // The tree's paths plus staged new files, minus staged deletions, sorted
    // by code point.
    QStringList allPaths() const;
    // The paths whose contents the search reads: no binary extension, under
    // 300,000 bytes when the size is known, not in node_modules, not .min.js.
    QStringList textPaths() const;
    // The blob size recorded by the last tree load, if any.
    std::optional<qint64> size(const QString& path) const;
    // The diff of a staged change with its added and removed counts, when
    // known; null while it is computed aside (`diffReady` follows).
    const ChangeDiff* diffOf(const Change& change) const;
    // The same, awaited.
    QCoro::Task<ChangeDiff> diff(Change change);

    // Binds to an account scope (none = unbound): clears the session, restores
    // the stored repository and its changes, then refreshes the status and,
    // when connected, loads the tree in a task of its own.
    void use(const std::optional<QString>& scope);
    // Chooses a repository and branch (or none), restores its staged changes
    // and loads its tree. Never throws.
    QCoro::Task<void> open(std::optional<RepoSel> sel);
    // Writes the staged changes of the current repository and branch, or
    // removes their key when there are none.
    void save();

    // Connection status ("/api/github/status"); never throws.
    QCoro::Task<void> refreshStatus();
    // Asks the service to forget the GitHub token and closes the repository.
    // When the request fails the session stays as it was, the status is read
    // again and the error is thrown for the view to show.
    QCoro::Task<void> disconnectGitHub();

    // The user's repositories (up to three pages of 100) and a repository's
    // branches (default branch first). Throw `GitHubError` or `APIError`.
    QCoro::Task<QList<RepoItem>> repositories();
    QCoro::Task<QList<BranchItem>> branches(RepoItem item);
    // Loads the recursive tree of the open branch into paths(); failures go
    // to treeError() (a refused token also sets connected() false). A reply
    // for a repository or branch no longer open is dropped.
    QCoro::Task<void> loadTree();

    // The text the agent sees for a path: the staged content, else the branch
    // version; none when missing or staged for deletion.
    QCoro::Task<std::optional<QString>> current(QString path);
    // The branch version of a path, fetched once and cached (404 = none).
    QCoro::Task<std::optional<QString>> original(QString path);
    // Fetches the branch versions of the paths neither cached nor staged, 8
    // at a time. Never throws.
    QCoro::Task<void> preload(QStringList paths);
    // Stages a content (none = delete) and returns the unified diff from the
    // branch version. Refuses a directory, and new content for a file whose
    // branch version was cut or was not valid UTF-8.
    QCoro::Task<QString> stage(QString path, std::optional<QString> content);
    // Drops the staged change of a path.
    void discard(const QString& path);

    // Commits the staged changes to the open branch as one commit (the Git
    // database way), or file by file when the branch has no head yet. Throws
    // `GitHubError` with the user text. Changes staged while it runs stay.
    QCoro::Task<void> commit(QString message);
    // The CI report of the branch head for the agent.
    QCoro::Task<QString> checks();

    // "/repos/<owner>/<name>", encoded; empty when no repository is open.
    QString repoPath() const;
    // One percent-encoded path segment: letters, marks and digits of any
    // script and "-._~" stay. Throws `GitHubError` 400 for an empty, "." or
    // ".." segment or one with a control character, so no raw piece is sent.
    static QString enc(const QString& s);
    // A repository file path, each segment encoded by `enc`; empty segments
    // (doubled, leading or trailing slashes) are dropped.
    static QString encPath(const QString& p);

    QString scope() const { return scope_; }
    // The session generation: moves on with every scope or repository change.
    quint64 generation() const { return gen_; }

Q_SIGNALS:
    void connectedChanged();
    void loginChanged();
    void repoChanged();
    void pathsChanged();
    void treeErrorChanged();
    void loadingTreeChanged();
    void changesChanged();
    void proposalChanged();
    void committingChanged();
    void lastCommitChanged();
    void showChangesChanged();
    void showPickerChanged();
    // The diff of a staged path computed aside has arrived.
    void diffReady(const QString& path);

private:
    QString changesKey(const RepoSel& sel) const;
    QList<Change> storedChanges(const RepoSel& sel) const;
    void setTreeError(std::optional<QString> v);
    void setLoadingTree(bool v);
    void setCommitting(bool v);
    void setLastCommit(std::optional<LastCommit> v);
    void clearBranchState();
    // Records a finished commit; only the changes it sent leave the list.
    void done(const QString& sha, const QString& url, const QList<Change>& sent);
    QCoro::Task<void> runCommit(QString repoPath, QString branch, QString message);
    QCoro::Task<void> commitByContents(QString repoPath, QString branch, QString message);

    std::optional<bool> connected_;
    std::optional<QString> login_;
    std::optional<RepoSel> repo_;
    QStringList paths_;
    std::optional<QString> treeError_;
    bool loadingTree_ = false;
    QList<Change> changes_;
    std::optional<Proposal> proposal_;
    bool committing_ = false;
    std::optional<LastCommit> lastCommit_;
    bool showChanges_ = false;
    bool showPicker_ = false;
    QString scope_;
    QHash<QString, qint64> sizes_;
    QHash<QString, QString> modes_;  // file mode of each blob of the tree
    QHash<QString, std::optional<QString>> base_;
    QSet<QString> lossy_;  // branch versions cut or not valid UTF-8
    mutable DiffCache diffs_;
    quint64 gen_ = 0;     // scope or repository changes
    int treeLoads_ = 0;   // tree loads in flight
    quint64 status_ = 0;  // status reads and disconnects
};

}  // namespace tavlen
