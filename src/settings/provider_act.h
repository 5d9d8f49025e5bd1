#pragma once
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "service/json.h"

namespace tavlen {

// An operation on own providers: usually one service call, giving its
// parsed reply (which may carry the whole list again).
using ProviderOp = std::function<QCoro::Task<std::optional<J>>()>;
// The own providers section's action runner: runs `op`, takes the list from
// its reply, toasts `ok` (an English key; empty for none) and reloads the
// chat's models; reports a failure with its text.
using ProviderAct = std::function<void(ProviderOp op, QString ok)>;

}  // namespace tavlen
