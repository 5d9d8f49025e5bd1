#include "service/stream.h"

#include <algorithm>

#include <QJsonArray>
#include <QMetaObject>
#include <QtGlobal>

#include "service/api.h"
#include "service/memory_return.h"
#include "service/network_error.h"

namespace tavlen {

StreamBase::StreamBase(bool logsFailures) : logsFailures_(logsFailures) {}

StreamBase::~StreamBase() {
    // Nobody listens any more: stop the transfer without telling anyone.
    ended_ = true;
    if (transfer_) transfer_->cancel();
}

void StreamBase::start(Transfer* transfer, qsizetype longestBody) {
    longest_ = longestBody;
    transfer_ = transfer;
    transfer->setParent(this);
    connect(transfer, &Transfer::head, this, &StreamBase::headArrived);
    connect(transfer, &Transfer::readyRead, this, &StreamBase::readAvailable);
    connect(transfer, &Transfer::finished, this, &StreamBase::transferFinished);
    // A transfer that could not even start has finished already; its end is
    // delivered from the event loop, after the caller holds the stream.
    if (transfer->isFinished()) {
        QMetaObject::invokeMethod(this, &StreamBase::transferFinished, Qt::QueuedConnection);
    } else if (transfer->headReceived()) {
        headArrived();
    }
}

void StreamBase::cancel() {
    end(std::nullopt);
}

void StreamBase::end(std::optional<APIError> error) {
    if (ended_) return;
    ended_ = true;
    reading_ = Reading::done;
    error_ = std::move(error);
    body_ = QByteArray();
    if (transfer_) {
        Transfer* t = transfer_;
        transfer_ = nullptr;
        t->disconnect(this);
        t->cancel();  // quiet: a finished transfer ignores it
        t->deleteLater();
    }
    queued_ = false;
    waiters_.wakeAll(this);
    Q_EMIT changed();
}

void StreamBase::onHead(int status, const QByteArray& contentType) {
    if (status == 401) {
        end(APIError::unauthorized());
    } else if (status >= 200 && status <= 299) {
        readAs(contentType.contains("application/json") ? Reading::whole : Reading::events);
    } else {
        readAs(Reading::errorBody);
    }
}

void StreamBase::onWhole(const QByteArray&) {}

std::optional<StreamEventError> StreamBase::onPayload(QByteArrayView payload) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(payload.data(), payload.size()));
    if (!doc.isObject()) return std::nullopt;
    return onObject(doc.object());
}

std::optional<StreamEventError> StreamBase::takePayload(QByteArrayView payload) {
    const QLatin1StringView type("type");
    if (!firstSeen_) {
        firstSeen_ = true;
        const auto t = JsonScan::member(payload, type);
        began_ = t && JsonScan::isString(*t, QLatin1StringView("message_start"));
    } else if (began_ && !stopSeen_ && payload.contains(QByteArrayView("message_stop"))) {
        const auto t = JsonScan::member(payload, type);
        stopSeen_ = t && JsonScan::isString(*t, QLatin1StringView("message_stop"));
    }
    return onPayload(payload);
}

void StreamBase::headArrived() {
    if (ended_ || reading_ != Reading::head || !transfer_) return;
    status_ = transfer_->status();
    onHead(status_, transfer_->header("Content-Type"));
    readAvailable();
}

void StreamBase::flush() {
    if (!queued_ || ended_) return;
    queued_ = false;
    waiters_.wakeAll(this);
    Q_EMIT changed();
}

void StreamBase::readAvailable() {
    if (ended_ || !transfer_) return;
    switch (reading_) {
        case Reading::events: {
            // An unfinished line is kept until its end comes: counting every
            // byte bounds one endless line as well as endless lines. The
            // events within the bound are handed on even when one read brings
            // more than the room left, so an answer cut there keeps what it
            // said.
            const QByteArray chunk = transfer_->readAll();
            const qsizetype room = std::max<qsizetype>(0, longest_ - read_);
            lines_.feedPayloads(QByteArrayView(chunk).first(std::min(room, chunk.size())),
                                [this](QByteArrayView payload) {
                                    if (auto failure = takePayload(payload)) {
                                        end(APIError::server(failure->code, 500));
                                        return false;
                                    }
                                    return true;
                                });
            flush();
            if (ended_) return;
            if (tooLong(chunk.size())) return;
            break;
        }
        case Reading::whole: {
            const QByteArray chunk = transfer_->readAll();
            if (tooLong(chunk.size())) return;
            body_ += chunk;
            break;
        }
        case Reading::errorBody:
            readErrorBody(false);
            break;
        case Reading::head:
        case Reading::done:
            break;
    }
}

bool StreamBase::tooLong(qsizetype bytes) {
    read_ += bytes;
    if (read_ <= longest_) return false;
    // Ending here is safe: the transfer is let go of before it is aborted,
    // so its end reaches nobody while its reply is still being read.
    const APIError failure = APIError::undecodable();
    if (logsFailures_) qWarning("[tavlen] stream failed: %s", qUtf8Printable(failure.errorDescription()));
    end(failure);
    returnFreedMemory();
    return true;
}

void StreamBase::readErrorBody(bool atEnd) {
    // Only as much as the code needs: reading stops at the first byte past the limit.
    const qint64 room = API::errorBodyLimit + 1 - body_.size();
    if (room > 0 && transfer_) body_ += transfer_->read(room);
    if (atEnd || body_.size() > API::errorBodyLimit) end(APIError::server(API::errorCode(body_), status_));
}

void StreamBase::transferFinished() {
    if (ended_ || !transfer_) return;
    if (transfer_->cancelled()) {
        end(std::nullopt);
        return;
    }
    if (reading_ == Reading::head) {
        if (transfer_->headReceived()) {
            headArrived();
        } else if (!transfer_->failure()) {
            // An answer that was not HTTP: status 0.
            status_ = 0;
            onHead(0, QByteArray());
        }
        if (ended_) return;
    }
    readAvailable();  // what arrived before the end is still handed on
    if (ended_ || !transfer_) return;

    if (const auto failure = transfer_->failure()) {
        if (logsFailures_) qWarning("[tavlen] stream failed: %s", qUtf8Printable(failure->errorDescription()));
        end(*failure);
        return;
    }
    switch (reading_) {
        case Reading::events:
            lines_.finishPayloads([this](QByteArrayView payload) {
                if (auto failure = takePayload(payload)) {
                    end(APIError::server(failure->code, 500));
                    return false;
                }
                return true;
            });
            if (ended_) return;
            if (began_ && !stopSeen_) {
                // Qt sometimes ends a reset chunked reply as if it were
                // complete; the missing stop event tells the two apart.
                const APIError lost = APIError::connection(NetworkError::connectionLost);
                if (logsFailures_) qWarning("[tavlen] stream failed: %s", qUtf8Printable(lost.errorDescription()));
                end(lost);
                return;
            }
            onBodyEnd();
            flush();
            end(std::nullopt);
            break;
        case Reading::whole:
            onWhole(body_);
            flush();
            end(std::nullopt);
            break;
        case Reading::errorBody:
            readErrorBody(true);
            break;
        case Reading::head:
        case Reading::done:
            end(std::nullopt);
            break;
    }
}

std::optional<StreamEventError> ChatStream::onObject(const QJsonObject& object) {
    auto failure = StreamEventRules::apply(object, batch_);
    yieldAll(batch_);
    return failure;
}

std::optional<StreamEventError> ChatStream::onPayload(QByteArrayView payload) {
    auto failure = StreamEventRules::apply(payload, batch_);
    yieldAll(batch_);
    return failure;
}

void ChatStream::onWhole(const QByteArray& body) {
    QList<StreamEvent> events = StreamEventRules::whole(body);
    yieldAll(events);
}

std::shared_ptr<ChatStream> API::stream(const QString& model, const QString& system,
                                        const QList<QJsonObject>& messages) {
    QJsonArray list;
    for (const QJsonObject& m : messages) list.append(m);
    const QJsonObject body{
        {"model", model}, {"max_tokens", 8192}, {"stream", true}, {"system", system}, {"messages", list}};
    HttpRequest req = request(QStringLiteral("/api/messages"), "POST", QJsonValue(body));
    req.setHeader("anthropic-version", "2023-06-01");
    req.setHeader("Accept", "text/event-stream");
    req.freshConnection = true;
    auto stream = StreamBase::handle(new ChatStream());
    stream->start(Transfer::start(session(), std::move(req), stream.get()), longestBody_);
    return stream;
}

}  // namespace tavlen
