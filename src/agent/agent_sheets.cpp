/*
 * Keeps two request flags in a QObject child of the session, made on first use and deleted with
 * it; setting a flag to its present value emits nothing.
 */
#include "agent/agent_sheets.h"

#include "engine/workspace.h"

namespace tavlen {

AgentSheets& AgentSheets::of(Workspace& ws) {
    if (auto* found = ws.findChild<AgentSheets*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
    return *new AgentSheets(&ws);
}

void AgentSheets::setShowPicker(bool on) {
    if (picker_ == on) return;
    picker_ = on;
    Q_EMIT pickerChanged();
}

void AgentSheets::setShowChanges(bool on) {
    if (changes_ == on) return;
    changes_ = on;
    Q_EMIT changesChanged();
}

}  // namespace tavlen
