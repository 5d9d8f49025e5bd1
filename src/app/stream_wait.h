#pragma once
#include <QCoroSignal>
#include <QCoroTask>
#include <memory>
#include <optional>

#include "app/cancel_flag.h"
#include "service/stream.h"

// The next event of a streamed answer. Waits on a one-shot flag rather than
// on the stream's own signal, which can fire several times before the turn
// resumes; a one-shot wake-up leaves nothing pending behind the wait.
template <class T>
QCoro::Task<std::optional<T>> nextEvent(std::shared_ptr<Stream<T>> stream)
{
    while (!stream->hasEvents() && !stream->isFinished()) {
        auto woke = std::make_shared<CancelFlag>();
        QObject::connect(stream.get(), &StreamBase::changed, woke.get(), &CancelFlag::cancel);
        co_await qCoro(woke.get(), &CancelFlag::cancelled);
    }
    co_return co_await stream->next();
}
