#pragma once
// Shared pieces of the stream tests: running a stream to its end, and
// catching the warning lines the readers write.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <exception>

#include "service/api_error.h"
#include "support/service_double.h"
#include "support/warning_log.h"

using namespace tavlen;

template <class T>
struct StreamOutcome {
    QList<T> events;
    std::optional<APIError> error;
    bool finished = false;
};

// Waits until the stream ends and takes everything it yielded.
template <class S>
auto runToEnd(const std::shared_ptr<S>& stream, int timeoutMs = 30000) {
    using Event = typename decltype(stream->take())::value_type;
    StreamOutcome<Event> out;
    waitUntil([&] { return stream->isFinished(); }, timeoutMs);
    out.events = stream->take();
    out.error = stream->error();
    out.finished = stream->isFinished();
    return out;
}


// Runs a coroutine to its end and hands back what it threw (QCoro::waitFor
// alone would wait forever on a coroutine that throws).
// (A task cannot hold an exception_ptr as its value, hence the wrapper.)
struct Failure {
    std::exception_ptr error;
    explicit operator bool() const { return bool(error); }
};

template <class T>
QCoro::Task<Failure> catching(QCoro::Task<T> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}

template <class T>
Failure failureOf(QCoro::Task<T>&& task) {
    return QCoro::waitFor(catching(std::move(task)));
}

// The failure as E, when it is one.
template <class E>
std::optional<E> as(const Failure& failure) {
    try {
        if (failure.error) std::rethrow_exception(failure.error);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

template <class E, class T>
std::optional<E> failsWith(QCoro::Task<T>&& task) {
    return as<E>(failureOf(std::move(task)));
}
