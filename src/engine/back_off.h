#pragma once
#include <QCoroTask>

#include "engine/cancel_flag.h"

namespace tavlen {

// Waits `ms` milliseconds before a retry; a cancelled turn cuts the wait
// short, so Stop is never held up by a back-off.
// The waits before the three retries of an answer that failed before any text.
// Not constant so that a test can hold a turn inside its back-off however
// slow the machine is.
inline int retryDelaysMs[] = {400, 1500, 4000};

QCoro::Task<void> backOff(int ms, TaskHandle flag);

}  // namespace tavlen
