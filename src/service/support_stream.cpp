/*
 * Sends the help chat's request and turns its answer into text pieces. The status in the head
 * either ends the stream or sets it to read events; each data object then passes through the rules
 * into a shared batch, which is yielded onward.
 */
#include "service/support_stream.h"

#include <QJsonArray>

#include "service/api.h"

namespace tavlen {

std::optional<StreamEventError> SupportRules::apply(const QJsonObject& object, QList<QString>& out) {
    const QJsonValue piece = object.value(QLatin1String("t"));
    if (piece.isString()) out.append(piece.toString());
    const auto error = object.constFind(QLatin1String("error"));
    // Presence alone decides: {"t":"Hi","error":null} appends "Hi" and still returns an error, one
    // without a code.
    if (error == object.constEnd()) return std::nullopt;
    const QJsonValue code = error.value();
    return StreamEventError{code.isString() ? std::optional<QString>(code.toString()) : std::nullopt};
}

void SupportStream::onHead(int status, const QByteArray&) {
    if (status == 429) {
        end(APIError::server(QStringLiteral("support_rate"), 429));
    } else if (status == 413) {
        end(APIError::server(QStringLiteral("too_large"), 413));
    } else if (status == 401) {
        end(APIError::unauthorized());
    } else if (status < 200 || status > 299) {
        end(APIError::server(std::nullopt, status));
    } else {
        readAs(Reading::events);  // whatever the content type
    }
}

std::optional<StreamEventError> SupportStream::onObject(const QJsonObject& object) {
    auto failure = SupportRules::apply(object, batch_);
    // Yielded before the failure is returned, so text that came with an error is handed on ahead
    // of it.
    yieldAll(batch_);
    return failure;
}

std::shared_ptr<SupportStream> API::support(const QList<QJsonObject>& messages, const QString& conv) {
    QJsonArray list;
    for (const QJsonObject& m : messages) list.append(m);
    const QJsonObject body{{"messages", list}, {"page", "/console/code"}, {"lang", "ru"}, {"conv", conv}};
    HttpRequest req = request(QStringLiteral("/api/support/chat"), "POST", QJsonValue(body));
    req.setHeader("Accept", "text/event-stream");
    // With no end mark in this answer, a cut shows only as a transfer failure, which a reused
    // connection could hide.
    req.freshConnection = true;
    auto stream = StreamBase::handle(new SupportStream());
    // The stream is the transfer's parent, so deleting it deletes the transfer too.
    stream->start(Transfer::start(session(), std::move(req), stream.get()), longestBody_);
    return stream;
}

}  // namespace tavlen
