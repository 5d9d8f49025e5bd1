#include "engine/back_off.h"

#include <QCoroSignal>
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
    co_await qCoro(&timer, &QTimer::timeout);
}

}  // namespace tavlen
