#pragma once
#include <QCoroTask>

#include "app/cancel_flag.h"

// Waits `ms` milliseconds before a retry; a cancelled turn cuts the wait
// short, so Stop is never held up by a back-off.
QCoro::Task<void> backOff(int ms, TaskHandle flag);
