#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QCoroTask>
#include <QMetaObject>
#include <coroutine>
#include <deque>
#include <vector>
#include <memory>
#include <optional>

#include "service/api_error.h"
#include "service/event_stream.h"
#include "service/stream_event.h"
#include "service/transfer.h"

namespace tavlen {

// Coroutines that wait for news of a QObject. They are resumed from the event
// loop, never inside the call that brought the news, and not at all once the
// object is gone.
class Waiters {
public:
    struct Awaiter {
        Waiters* waiters;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { waiters->handles_.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }
    void wakeAll(QObject* owner) {
        if (handles_.empty() || queued_) return;
        queued_ = true;
        QMetaObject::invokeMethod(
            owner,
            [this] {
                queued_ = false;
                std::vector<std::coroutine_handle<>> ready;
                ready.swap(handles_);
                for (auto h : ready) h.resume();
            },
            Qt::QueuedConnection);
    }

private:
    std::vector<std::coroutine_handle<>> handles_;
    bool queued_ = false;
};

// A streamed answer of the service, read as its bytes arrive.
//
// The stream starts at once: its request is under way when the call that made
// it returns. Events are queued without limit (the reader never waits for the
// consumer) and `changed()` is emitted as soon as a chunk of the reply has
// added events, and once more when the stream ends. The stream ends normally,
// with an `APIError`, or quietly when it was cancelled; events queued before
// the end stay to be taken.
//
// Two ways to consume it:
//
//   auto s = API::shared().stream(model, system, messages);
//   while (auto event = co_await s->next()) { ... }   // throws the APIError at the end
//
//   stream_ = s;   // a member of the view
//   connect(s.get(), &StreamBase::changed, view, [this] {
//       for (auto& e : stream_->take()) ...;
//       if (stream_->isFinished()) ...;
//   });
//
// (A slot must not capture the shared handle itself: the connection lives in
// the stream, so the stream would keep itself alive.)
//
// `cancel()` aborts the transfer and ends the stream quietly; dropping the last
// handle does the same, so a consumer that stops reading stops the transfer.
//
// A body that grows past the longest the stream was started with (an event
// stream, or one line of it, or a whole JSON reply, sent without end) ends the
// stream with `APIError::undecodable()` and closes the transfer, rather than
// fill memory while the user waits.
class StreamBase : public QObject {
    Q_OBJECT
public:
    ~StreamBase() override;

    // Stops the stream: the transfer is aborted and the stream ends without an
    // error. Events queued before stay. Safe to call at any time.
    void cancel();

    bool isFinished() const { return ended_; }
    // The error the stream ended with, if it did.
    const std::optional<APIError>& error() const { return error_; }

    // Makes the handle that callers hold: the last copy dropped cancels the
    // stream and deletes it once control is back in the event loop.
    template <class S>
    static std::shared_ptr<S> handle(S* stream) {
        return std::shared_ptr<S>(stream, [](S* s) {
            s->cancel();
            s->deleteLater();
        });
    }

Q_SIGNALS:
    // Events were queued, or the stream ended.
    void changed();

protected:
    explicit StreamBase(bool logsFailures);

    // Starts reading the exchange; the stream owns it from now on. A body
    // longer than `longestBody` bytes fails the stream.
    void start(Transfer* transfer, qsizetype longestBody);

    // The reply's head has arrived. The default is the rule of the messages
    // endpoint: 401 ends with `unauthorized`, a 2xx JSON reply is read whole,
    // any other 2xx as event lines, anything else as an error body.
    virtual void onHead(int status, const QByteArray& contentType);
    // One data object of the event lines; returns the error that ends the stream, if any.
    virtual std::optional<StreamEventError> onObject(const QJsonObject& object) = 0;
    // The same object as JSON text; the default parses it for `onObject`.
    virtual std::optional<StreamEventError> onPayload(QByteArrayView payload);
    // The event lines ended without an error.
    virtual void onBodyEnd() {}
    // The whole JSON reply that stands in for the event lines.
    virtual void onWhole(const QByteArray& body);

    enum class Reading { head, events, whole, errorBody, done };
    void readAs(Reading reading) { reading_ = reading; }
    // Finishes the stream: normally (none) or with the error. Stops the
    // transfer quietly when it still runs.
    void end(std::optional<APIError> error);
    // Tells the consumer that events were queued.
    void queued() { queued_ = true; }
    // Coroutines in `next()`; woken whenever `changed()` is emitted.
    Waiters waiters_;

private:
    void headArrived();
    void readAvailable();
    void transferFinished();
    void readErrorBody(bool atEnd);
    // Counts `bytes` more of the body; past the longest, ends the stream.
    bool tooLong(qsizetype bytes);
    void flush();
    std::optional<StreamEventError> takePayload(QByteArrayView payload);

    const bool logsFailures_;
    QPointer<Transfer> transfer_;
    Reading reading_ = Reading::head;
    int status_ = 0;
    qsizetype longest_ = 0;
    qsizetype read_ = 0;  // bytes of the body taken so far
    EventStream lines_;
    QByteArray body_;  // the whole reply, or the start of an error body
    bool ended_ = false;
    bool queued_ = false;
    // An answer that opened with its start event is only whole once its stop
    // event came: a body that ends before it was cut off.
    bool firstSeen_ = false;
    bool began_ = false;
    bool stopSeen_ = false;
    std::optional<APIError> error_;
};

// A stream of events of type T.
template <class T>
class Stream : public StreamBase {
public:
    // The next event; none once the stream has ended normally or was
    // cancelled. When it ended with an error, the events queued before come
    // first, then the error is thrown once.
    QCoro::Task<std::optional<T>> next() {
        while (events_.empty() && !isFinished()) co_await waiters_.wait();
        if (!events_.empty()) {
            T event = std::move(events_.front());
            events_.pop_front();
            co_return event;
        }
        if (error() && !errorThrown_) {
            errorThrown_ = true;
            throw *error();
        }
        co_return std::nullopt;
    }

    // Every event queued now, without waiting.
    QList<T> take() {
        QList<T> out;
        out.reserve(static_cast<qsizetype>(events_.size()));
        for (T& e : events_) out.append(std::move(e));
        events_.clear();
        return out;
    }

    bool hasEvents() const { return !events_.empty(); }

protected:
    using StreamBase::StreamBase;

    void yield(T event) {
        events_.push_back(std::move(event));
        queued();
    }
    void yieldAll(QList<T>& events) {
        for (T& e : events) events_.push_back(std::move(e));
        if (!events.isEmpty()) queued();
        events.clear();
    }

private:
    std::deque<T> events_;
    bool errorThrown_ = false;
};

// The plain chat answer: text pieces and a mark for each end of message.
class ChatStream final : public Stream<StreamEvent> {
public:
    ChatStream() : Stream(true) {}
    using StreamBase::start;

protected:
    std::optional<StreamEventError> onObject(const QJsonObject& object) override;
    std::optional<StreamEventError> onPayload(QByteArrayView payload) override;
    void onWhole(const QByteArray& body) override;

private:
    QList<StreamEvent> batch_;
};

}  // namespace tavlen
