#pragma once
#include <QList>
#include <QString>
#include <utility>

#include "model/change.h"
#include "model/message.h"
#include "model/proposal.h"
#include "model/repo_sel.h"

namespace tavlen {

// A longer agent run of the demonstration (TAVLEN_AGENT "run"): nine tool
// steps that read, search, edit, write and delete files and propose a
// commit, with three staged changes (modified, new, deleted) on a working
// branch, so that the step list folds and the changes sheet has every kind.
namespace DemoAgentRun {

inline constexpr const char* kValue = "run";

RepoSel repo();
// The repository's files on the branch before the run (path and text, by
// path); every step's output is what the agent's tools answer on them.
QList<std::pair<QString, QString>> files();
QList<Change> changes();
Proposal proposal();
QList<Message> conversation();

}  // namespace DemoAgentRun

}  // namespace tavlen
