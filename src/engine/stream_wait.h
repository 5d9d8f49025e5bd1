#pragma once
#include <QCoroSignal>
#include <QCoroTask>
#include <exception>
#include <memory>
#include <optional>

#include "engine/cancel_flag.h"
#include "service/stream.h"

namespace tavlen {

// The next event of a streamed answer. Waits on a one-shot flag rather than
// on the stream's own signal, which can fire several times before the turn
// resumes; a one-shot wake-up leaves nothing pending behind the wait.
template <class T>
QCoro::Task<std::optional<T>> nextEvent(std::shared_ptr<Stream<T>> stream) {
    while (!stream->hasEvents() && !stream->isFinished()) {
        auto woke = std::make_shared<CancelFlag>();
        QObject::connect(stream.get(), &StreamBase::changed, woke.get(), &CancelFlag::cancel);
        co_await qCoro(woke.get(), &CancelFlag::cancelled);
    }
    co_return co_await stream->next();
}

// How a read stream ended: what it threw, or nothing when it ended well.
// (A task cannot carry an exception_ptr as its own value.)
struct StreamEnd {
    std::exception_ptr failure;
};

// Reads a streamed answer to its end, handing every event to `onEvent`, which
// returns false to stop reading (its owner is gone). Stopping `flag` cancels
// the stream.
template <class T, class OnEvent>
QCoro::Task<StreamEnd> readStream(std::shared_ptr<Stream<T>> stream, std::shared_ptr<CancelFlag> flag,
                                  OnEvent onEvent) {
    const auto abort =
        QObject::connect(flag.get(), &CancelFlag::cancelled, stream.get(), [s = stream.get()] { s->cancel(); });
    std::exception_ptr failure;
    try {
        while (auto event = co_await nextEvent<T>(stream))
            if (!onEvent(*event)) break;
    } catch (...) {
        failure = std::current_exception();
    }
    QObject::disconnect(abort);
    co_return StreamEnd{failure};
}

}  // namespace tavlen
