/*
 * Runs one round of the coding agent: API::agentStream posts the conversation and returns a stream
 * that turns the reply into AgentEvents. An event stream goes object by object through
 * AgentEventRules::apply, which also remembers the stop reason until the body ends and the closing
 * stop is made from it. A reply that comes as one JSON body goes through AgentEventRules::whole
 * instead, which gives the same kinds of events with its own stop at the end.
 */
#include "service/agent_stream.h"

#include "service/api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <cmath>
#include <limits>

namespace tavlen {

// The four makers set only the fields their kind uses. The rest keep their defaults, which matters
// because == compares all fields, used or not.
AgentEvent AgentEvent::makeText(QString piece) {
    AgentEvent e;
    e.kind = Kind::text;
    e.text = std::move(piece);
    return e;
}

AgentEvent AgentEvent::toolStart(int index, QString id, QString name) {
    AgentEvent e;
    e.kind = Kind::toolStart;
    e.index = index;
    e.id = std::move(id);
    e.name = std::move(name);
    return e;
}

AgentEvent AgentEvent::toolInput(int index, QString json) {
    AgentEvent e;
    e.kind = Kind::toolInput;
    e.index = index;
    e.json = std::move(json);
    return e;
}

AgentEvent AgentEvent::stop(std::optional<QString> reason) {
    AgentEvent e;
    e.kind = Kind::stop;
    e.reason = std::move(reason);
    return e;
}

namespace {

// The event's "index" when it is a whole number that fits, else 0.
int indexOf(const QJsonObject& object) {
    const QJsonValue v = object.value(QLatin1String("index"));
    if (!v.isDouble()) return 0;
    const double d = v.toDouble();
    // The range is tested before the cast, which would be undefined outside it. 2.5 fails the
    // first test and 3e9 the last, so both give 0.
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(d);
}

QString stringOr(const QJsonObject& object, QLatin1String key, const QString& fallback) {
    const QJsonValue v = object.value(key);
    return v.isString() ? v.toString() : fallback;
}

// Stands in when the service sends a tool call without a string id, so that the call still has one
// to be told apart by.
QString newCallId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

// nullopt means that no failure was reported, not that nothing was appended: event types without a
// branch here, and events of an unexpected shape, are passed over silently. Only an "error" event
// returns a failure.
std::optional<StreamEventError> AgentEventRules::apply(const QJsonObject& object, QList<AgentEvent>& out) {
    const QJsonValue type = object.value(QLatin1String("type"));
    if (!type.isString()) return std::nullopt;
    const QString name = type.toString();
    if (name == QLatin1String("content_block_start")) {
        const QJsonValue block = object.value(QLatin1String("content_block"));
        if (!block.isObject()) return std::nullopt;
        const QJsonObject b = block.toObject();
        // A text block's start adds no event; its text comes with the deltas that follow.
        if (b.value(QLatin1String("type")) != QLatin1String("tool_use")) return std::nullopt;
        const QJsonValue id = b.value(QLatin1String("id"));
        out.append(AgentEvent::toolStart(indexOf(object), id.isString() ? id.toString() : newCallId(),
                                         stringOr(b, QLatin1String("name"), QString())));
    } else if (name == QLatin1String("content_block_delta")) {
        const QJsonValue delta = object.value(QLatin1String("delta"));
        if (!delta.isObject()) return std::nullopt;
        const QJsonObject d = delta.toObject();
        const QJsonValue kind = d.value(QLatin1String("type"));
        const QJsonValue text = d.value(QLatin1String("text"));
        if (kind == QLatin1String("text_delta") && text.isString()) out.append(AgentEvent::makeText(text.toString()));
        const QJsonValue partial = d.value(QLatin1String("partial_json"));
        if (kind == QLatin1String("input_json_delta") && partial.isString()) {
            // A fragment is passed on as it came and may not be valid JSON by itself. The index
            // ties it to the toolStart of the same block, so the receiver has to join the pieces
            // per index.
            out.append(AgentEvent::toolInput(indexOf(object), partial.toString()));
        }
    } else if (name == QLatin1String("message_delta")) {
        const QJsonValue delta = object.value(QLatin1String("delta"));
        if (delta.isObject()) {
            const QJsonValue reason = delta.toObject().value(QLatin1String("stop_reason"));
            // Kept, not sent: end() puts it into the closing stop. A later reason replaces an
            // earlier one, and a delta without a string reason leaves the last one standing.
            if (reason.isString()) stopReason_ = reason.toString();
        }
    } else if (name == QLatin1String("error")) {
        return StreamEventError{StreamEventRules::errorType(object)};
    }
    return std::nullopt;
}

QList<AgentEvent> AgentEventRules::whole(const QByteArray& body) {
    QList<AgentEvent> out;
    const QList<QJsonObject> blocks = StreamEventRules::contentBlocks(body);
    // The block's position plays the part of the stream's "index". With a text block first and a
    // tool call second, both events of the call carry index 1.
    for (int p = 0; p < blocks.size(); ++p) {
        const QJsonObject& block = blocks[p];
        const QJsonValue type = block.value(QLatin1String("type"));
        if (type == QLatin1String("text")) {
            out.append(AgentEvent::makeText(stringOr(block, QLatin1String("text"), QString())));
        } else if (type == QLatin1String("tool_use")) {
            const QJsonValue id = block.value(QLatin1String("id"));
            out.append(AgentEvent::toolStart(p, id.isString() ? id.toString() : newCallId(),
                                             stringOr(block, QLatin1String("name"), QString())));
            // Only an object or an array can be written as a JSON document;
            // anything else stands as the empty input.
            const QJsonValue input = block.contains(QLatin1String("input")) ? block.value(QLatin1String("input"))
                                                                            : QJsonValue(QJsonObject());
            QString json = QStringLiteral("{}");
            if (input.isObject())
                json = QString::fromUtf8(QJsonDocument(input.toObject()).toJson(QJsonDocument::Compact));
            if (input.isArray())
                json = QString::fromUtf8(QJsonDocument(input.toArray()).toJson(QJsonDocument::Compact));
            // The input goes out as one piece, so a receiver that joins fragments by index needs
            // no special case for a whole reply.
            out.append(AgentEvent::toolInput(p, json));
        }
    }
    // The body is parsed once more because contentBlocks returns only the blocks, while the stop
    // reason stands beside them at the top level. A body that is no JSON object gives a stop
    // without a reason.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonValue reason = doc.isObject() ? doc.object().value(QLatin1String("stop_reason")) : QJsonValue();
    out.append(AgentEvent::stop(reason.isString() ? std::optional<QString>(reason.toString()) : std::nullopt));
    return out;
}

std::optional<StreamEventError> AgentStream::onObject(const QJsonObject& object) {
    auto failure = rules_.apply(object, batch_);
    // The events go out before the result of apply is returned, so what an object added is
    // delivered ahead of any failure.
    yieldAll(batch_);
    return failure;
}

void AgentStream::onBodyEnd() {
    yield(rules_.end());
}

void AgentStream::onWhole(const QByteArray& body) {
    // The list already ends with its own stop, so none is added here.
    QList<AgentEvent> events = AgentEventRules::whole(body);
    yieldAll(events);
}

std::shared_ptr<AgentStream> API::agentStream(const QString& model, const QString& system,
                                              const QList<QJsonObject>& messages, const QList<QJsonObject>& tools) {
    QJsonArray list;
    for (const QJsonObject& m : messages) list.append(m);
    QJsonObject body{{"model", model}, {"max_tokens", 16384}, {"stream", true}, {"system", system}, {"messages", list}};
    // Without tools both members are left out, since a tool choice means something only beside a
    // list of tools.
    if (!tools.isEmpty()) {
        QJsonArray defs;
        for (const QJsonObject& t : tools) defs.append(t);
        body.insert("tools", defs);
        body.insert("tool_choice", QJsonObject{{"type", "auto"}});
    }
    HttpRequest req = request(QStringLiteral("/api/messages"), "POST", QJsonValue(body));
    req.setHeader("anthropic-version", "2023-06-01");
    req.setHeader("Accept", "text/event-stream");
    req.freshConnection = true;
    // The stream has to exist before the transfer starts, because it is handed over as the
    // transfer's parent. The shared pointer that goes back to the caller holds the stream.
    auto stream = StreamBase::handle(new AgentStream());
    // The limit is the same longestBody_ that perform sets for ordinary replies.
    stream->start(Transfer::start(session(), std::move(req), stream.get()), longestBody_);
    return stream;
}

}  // namespace tavlen
