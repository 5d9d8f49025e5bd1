#pragma once
// Shared pieces of the stream tests: running a stream to its end, and
// catching the warning lines the readers write.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "service/api_error.h"
#include "support/service_double.h"

template <class T>
struct StreamOutcome {
    QList<T> events;
    std::optional<APIError> error;
    bool finished = false;
};

// Waits until the stream ends and takes everything it yielded.
template <class S>
auto runToEnd(const std::shared_ptr<S>& stream, int timeoutMs = 5000) {
    using Event = typename decltype(stream->take())::value_type;
    StreamOutcome<Event> out;
    waitUntil([&] { return stream->isFinished(); }, timeoutMs);
    out.events = stream->take();
    out.error = stream->error();
    out.finished = stream->isFinished();
    return out;
}

// Collects the warning lines written while it lives.
class WarningLog {
public:
    WarningLog();
    ~WarningLog();
    QStringList lines() const;
    // Lines that begin with the streams' failure prefix.
    int streamFailures() const;
};
