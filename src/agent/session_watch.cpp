/*
 * Ties one callback to a set of session signals by looping over member pointers of one type; Qt
 * drops the connections when the session or the context is destroyed.
 */
#include "agent/session_watch.h"

#include "engine/workspace.h"

namespace tavlen {

void watchSession(Workspace& ws, QObject* context, const std::function<void()>& f) {
    for (auto signal : {&Workspace::connectedChanged, &Workspace::loginChanged, &Workspace::repoChanged,
                        &Workspace::treeErrorChanged, &Workspace::changesChanged, &Workspace::proposalChanged,
                        &Workspace::committingChanged, &Workspace::lastCommitChanged})
        QObject::connect(&ws, signal, context, f);
}

}  // namespace tavlen
