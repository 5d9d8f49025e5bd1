#pragma once
#include <QObject>
#include <functional>

namespace tavlen {

class Workspace;

// Calls `f` (in `context`) after every change of the repository session's
// published state that the agent's views show.
void watchSession(Workspace& ws, QObject* context, const std::function<void()>& f);

}  // namespace tavlen
