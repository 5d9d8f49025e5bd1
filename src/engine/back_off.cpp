#include "engine/back_off.h"

#include <QCoroTimer>
#include <QTimer>

namespace tavlen {

QCoro::Task<void> backOff(int ms, TaskHandle flag) {
    if (!flag || flag->isCancelled()) co_return;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire early; the delays before a retry are minimums.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(flag.get(), &CancelFlag::cancelled, &timer, [&timer] { timer.start(0); });
    timer.start(ms);
    // The timer's own awaiter, not its signal: the signal's private tag
    // would reach the coroutine as a null reference.
    co_await timer;
}

}  // namespace tavlen
