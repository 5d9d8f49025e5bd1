#pragma once
#include <QCoroSignal>
#include <QCoroTask>
#include <memory>
#include <optional>

#include "engine/cancel_flag.h"

namespace tavlen {

// What `task` brings, or none when `flag` is cancelled before it comes:
// «Стоп» ends a turn at once, not when a slow reply the turn waits on comes
// (the memory, the repository's tree). The task runs on to its end either
// way, and what it brings after the stop is dropped. `task` must not throw.
template <class T>
QCoro::Task<std::optional<T>> unlessStopped(QCoro::Task<T> task, TaskHandle flag) {
    struct Outcome {
        std::optional<T> value;
        CancelFlag came;
    };
    auto outcome = std::make_shared<Outcome>();
    [](QCoro::Task<T> task, std::shared_ptr<Outcome> outcome) -> QCoro::Task<void> {
        outcome->value = co_await std::move(task);
        outcome->came.cancel();
    }(std::move(task), outcome);
    if (!outcome->came.isCancelled() && !flag->isCancelled()) {
        CancelFlag either;
        QObject::connect(&outcome->came, &CancelFlag::cancelled, &either, &CancelFlag::cancel);
        QObject::connect(flag.get(), &CancelFlag::cancelled, &either, &CancelFlag::cancel);
        co_await qCoro(&either, &CancelFlag::cancelled);
    }
    if (!outcome->came.isCancelled()) co_return std::nullopt;
    co_return std::move(outcome->value);
}

// The same for a step that brings nothing: true once it has ended.
inline QCoro::Task<bool> unlessStopped(QCoro::Task<void> task, TaskHandle flag) {
    QCoro::Task<bool> done = [](QCoro::Task<void> task) -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    }(std::move(task));
    QCoro::Task<std::optional<bool>> waited = unlessStopped<bool>(std::move(done), std::move(flag));
    co_return (co_await std::move(waited)).has_value();
}

}  // namespace tavlen
