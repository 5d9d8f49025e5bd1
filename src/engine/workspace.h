#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "model/change.h"
#include "model/proposal.h"
#include "model/repo_sel.h"

namespace tavlen {

// The GitHub repository session of the coding agent: the chosen repository
// and branch, its file tree and the changes staged for review. Bound to the
// account scope; staged changes are kept in the preferences per scope,
// repository and branch.
class Workspace : public QObject {
    Q_OBJECT
public:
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
    QList<Change> changes() const { return changes_; }
    // Every assignment stores the changes at once (save()).
    void setChanges(const QList<Change>& v);
    std::optional<Proposal> proposal() const { return proposal_; }
    void setProposal(std::optional<Proposal> v);

    // The tree's paths plus staged new files, minus staged deletions.
    QStringList allPaths() const;

    // Resets the repository state and, with a scope, restores the stored
    // repository choice and its staged changes.
    void use(const std::optional<QString>& scope);
    // Chooses a repository and branch (or none) and restores its changes.
    void open(const std::optional<RepoSel>& sel);
    // Writes the staged changes of the current repository and branch, or
    // removes their key when there are none.
    void save();

    QString scope() const { return scope_; }

Q_SIGNALS:
    void connectedChanged();
    void loginChanged();
    void repoChanged();
    void pathsChanged();
    void changesChanged();
    void proposalChanged();

private:
    QString changesKey(const RepoSel& sel) const;
    QList<Change> storedChanges(const RepoSel& sel) const;

    std::optional<bool> connected_;
    std::optional<QString> login_;
    std::optional<RepoSel> repo_;
    QStringList paths_;
    QList<Change> changes_;
    std::optional<Proposal> proposal_;
    QString scope_;
};

}  // namespace tavlen
