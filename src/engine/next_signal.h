#pragma once
#include <QCoroSignal>
#include <QCoroTask>
#include <memory>

#include "engine/cancel_flag.h"

namespace tavlen {

// Ends at the next emission of `signal` by `sender`, whatever comes after.
// QCoro's own wait on a signal takes each emission through the event loop
// with the waiting coroutine captured, so a signal sent twice before the
// first delivery resumes the wait a second time, on a frame already freed.
// A signal that can come twice is waited for here: it fires a one-shot flag
// that lives with the wait, and its later emissions reach nothing.
template <class Sender, class... Args>
QCoro::Task<void> nextSignal(Sender* sender, void (Sender::*signal)(Args...)) {
    const auto once = std::make_shared<CancelFlag>();
    QObject::connect(sender, signal, once.get(), [flag = once.get()] { flag->cancel(); });
    co_await qCoro(once.get(), &CancelFlag::cancelled);
}

}  // namespace tavlen
