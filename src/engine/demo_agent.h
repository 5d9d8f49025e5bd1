#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace tavlen {

// The built-in repository of the demonstration (TAVLEN_DEMO "1"): the tree
// that a tree load gives and the branch version of each file, so the agent's
// tools and views work without a network.
namespace DemoAgent {
// The five paths a tree load gives in demonstration mode.
QStringList treePaths();
// The branch version of a demonstration file; none for any other path.
std::optional<QString> file(const QString& path);
}  // namespace DemoAgent

}  // namespace tavlen
