/*
 * Turns the service's JSON into StreamEvents, either one streamed event at a time or a complete
 * reply body at once. ChatStream passes each event's raw text to the `QByteArrayView` overload of
 * `apply`, and the other overload applies the same rules to an object already parsed. Both append
 * what they find to the caller's list and return a value only for an error event, which makes
 * StreamBase end the stream. Event types without a rule here are passed over silently.
 */
#include "service/stream_event.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "service/event_stream.h"

namespace tavlen {

// None when `error` is not an object or its `type` is not a string; {"error":{"type":"x"}} gives
// "x".
std::optional<QString> StreamEventRules::errorType(const QJsonObject& object) {
    const QJsonValue error = object.value(QLatin1String("error"));
    if (!error.isObject()) return std::nullopt;
    const QJsonValue type = error.toObject().value(QLatin1String("type"));
    if (!type.isString()) return std::nullopt;
    return type.toString();
}

namespace {

// Made once: comparing a member with a prepared value allocates nothing,
// which matters at one comparison per event of a long answer.
struct Names {
    const QJsonValue contentBlockDelta{QStringLiteral("content_block_delta")};
    const QJsonValue textDelta{QStringLiteral("text_delta")};
    const QJsonValue error{QStringLiteral("error")};
    const QJsonValue messageStop{QStringLiteral("message_stop")};
};
const Names& names() {
    static const Names n;
    return n;
}

}  // namespace

std::optional<StreamEventError> StreamEventRules::apply(const QJsonObject& object, QList<StreamEvent>& out) {
    const Names& n = names();
    const QJsonValue type = object.value(QLatin1String("type"));
    if (type == n.contentBlockDelta) {
        const QJsonValue delta = object.value(QLatin1String("delta"));
        if (!delta.isObject()) return std::nullopt;
        const QJsonObject d = delta.toObject();
        if (d.value(QLatin1String("type")) != n.textDelta) return std::nullopt;
        const QJsonValue text = d.value(QLatin1String("text"));
        if (text.isString()) out.append(StreamEvent::makeText(text.toString()));
    } else if (type == n.error) {
        // An error with no readable type still returns a StreamEventError, only with an empty
        // code; returning `nullopt` here would let the stream run on.
        return StreamEventError{errorType(object)};
    } else if (type == n.messageStop) {
        out.append(StreamEvent::done());
    }
    return std::nullopt;
}

// Looks members up in the text itself, so no JSON document is built per event. A rule changed here
// must change in the object overload too, or the two will disagree.
std::optional<StreamEventError> StreamEventRules::apply(QByteArrayView payload, QList<StreamEvent>& out) {
    const auto type = JsonScan::member(payload, QLatin1StringView("type"));
    if (!type) return std::nullopt;
    if (JsonScan::isString(*type, QLatin1StringView("content_block_delta"))) {
        const auto delta = JsonScan::member(payload, QLatin1StringView("delta"));
        // The value is still raw JSON text, so its first character tells whether it is an object.
        if (!delta || delta->front() != '{') return std::nullopt;
        const auto kind = JsonScan::member(*delta, QLatin1StringView("type"));
        if (!kind || !JsonScan::isString(*kind, QLatin1StringView("text_delta"))) return std::nullopt;
        const auto text = JsonScan::member(*delta, QLatin1StringView("text"));
        if (!text) return std::nullopt;
        if (auto piece = JsonScan::string(*text)) out.append(StreamEvent::makeText(std::move(*piece)));
    } else if (JsonScan::isString(*type, QLatin1StringView("error"))) {
        const auto error = JsonScan::member(payload, QLatin1StringView("error"));
        if (!error || error->front() != '{') return StreamEventError{};
        const auto code = JsonScan::member(*error, QLatin1StringView("type"));
        return StreamEventError{code ? JsonScan::string(*code) : std::nullopt};
    } else if (JsonScan::isString(*type, QLatin1StringView("message_stop"))) {
        out.append(StreamEvent::done());
    }
    return std::nullopt;
}

QList<QJsonObject> StreamEventRules::contentBlocks(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonValue content = doc.isObject() ? doc.object().value(QLatin1String("content")) : QJsonValue();
    QList<QJsonObject> blocks;
    if (!content.isArray()) return blocks;
    const QJsonArray array = content.toArray();
    blocks.reserve(array.size());
    for (const QJsonValue& v : array) {
        // One element that is not an object discards the blocks gathered before it as well.
        if (!v.isObject()) return {};
        blocks.append(v.toObject());
    }
    return blocks;
}

QList<StreamEvent> StreamEventRules::whole(const QByteArray& body) {
    QList<StreamEvent> out;
    for (const QJsonObject& block : contentBlocks(body)) {
        if (block.value(QLatin1String("type")) != QLatin1String("text")) continue;
        const QJsonValue text = block.value(QLatin1String("text"));
        // A text block without string text still yields an event, with a null text, whereas
        // `apply` appends nothing for such a delta.
        out.append(StreamEvent::makeText(text.isString() ? text.toString() : QString()));
    }
    // Added even when the body could not be parsed, so the list is never empty: one text block
    // "Hi" gives two events, the text and this mark.
    out.append(StreamEvent::done());
    return out;
}

}  // namespace tavlen
