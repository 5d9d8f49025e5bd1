#pragma once
#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "model/change.h"
#include "model/repo_sel.h"

namespace tavlen {

class Workspace;

// The calls the agent's views make on the repository session, in one place:
// the views never reach past these into the session's own machinery.
namespace SessionCalls {

// A repository as the picker lists it.
struct Repo {
    QString id;
    QString owner;
    QString name;
    bool isPrivate = false;
    QString defaultBranch;
    QString description;
    bool operator==(const Repo&) const = default;
};

struct LastCommit {
    QString sha;
    QString url;
};

QCoro::Task<void> refreshStatus(Workspace& ws);
QCoro::Task<void> disconnect(Workspace& ws);
// Opens a repository at a branch, or none; returns when its tree has loaded
// (or failed to).
QCoro::Task<void> open(Workspace& ws, std::optional<RepoSel> sel);
QCoro::Task<QList<Repo>> repositories(Workspace& ws);
QCoro::Task<QStringList> branches(Workspace& ws, Repo repo);
// Commits the staged changes; throws the session's error.
QCoro::Task<void> commit(Workspace& ws, QString message);
void discard(Workspace& ws, const QString& path);

bool committing(const Workspace& ws);
// Calls `f` (in `context`) after every change of the session's published
// state.
void watch(Workspace& ws, QObject* context, std::function<void()> f);
std::optional<LastCommit> lastCommit(const Workspace& ws);
std::optional<QString> treeError(const Workspace& ws);

}  // namespace SessionCalls

}  // namespace tavlen
