#pragma once
#include <QCoroTask>

#include "engine/cancel_flag.h"

namespace tavlen {

// Waits `ms` milliseconds before a retry; a cancelled turn cuts the wait
// short, so Stop is never held up by a back-off.
// The waits before the three retries of an answer that failed before any text.
inline constexpr int kRetryDelays[] = {400, 1500, 4000};

QCoro::Task<void> backOff(int ms, TaskHandle flag);

}  // namespace tavlen
