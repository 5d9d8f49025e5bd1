#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "model/branch_item.h"
#include "model/repo_item.h"

namespace tavlen {

// The built-in repositories of the demonstration (TAVLEN_DEMO "1"): the
// lists the repository picker loads, the tree that a tree load gives and the
// branch version of each file, so the agent's tools and views work without a
// network.
namespace DemoAgent {
// The account's repositories, most recently updated first.
QList<RepoItem> repositories();
// The branches of a demonstration repository, its default branch first.
QList<BranchItem> branches(const RepoItem& repo);
// The five paths a tree load gives in demonstration mode.
QStringList treePaths();
// The branch version of a demonstration file; none for any other path.
std::optional<QString> file(const QString& path);
}  // namespace DemoAgent

}  // namespace tavlen
