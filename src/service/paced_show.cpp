/*
 * One single-shot timer both spaces the showings and marks that one is waiting: request() starts
 * it, and its timeout or flush() leads to fire().
 */
#include "service/paced_show.h"

#include <algorithm>

namespace tavlen {

PacedShow::PacedShow(std::function<void()> show) : show_(std::move(show)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { fire(); });
}

void PacedShow::request() {
    if (timer_.isActive()) return;
    // Last shown 10 ms ago, the next waits 6.
    const qint64 wait = since_.isValid() ? std::max<qint64>(0, kFrameMs - since_.elapsed()) : 0;
    timer_.start(int(wait));
}

void PacedShow::flush() {
    if (!timer_.isActive()) return;
    timer_.stop();
    fire();
}

void PacedShow::fire() {
    since_.start();
    show_();
}

}  // namespace tavlen
