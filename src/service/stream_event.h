#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace tavlen {

// One event of a plain chat answer: a piece of text, or the end of the
// model's message.
struct StreamEvent {
    enum class Kind { text, done };
    Kind kind = Kind::done;
    QString text;  // the piece, for `text`; it may be empty

    static StreamEvent makeText(QString piece) { return {Kind::text, std::move(piece)}; }
    static StreamEvent done() { return {Kind::done, {}}; }
    bool isText() const { return kind == Kind::text; }
    bool isDone() const { return kind == Kind::done; }
    friend bool operator==(const StreamEvent&, const StreamEvent&) = default;
};

// An "error" event of the answer: the stream ends with the service's error of
// status 500 and this code.
struct StreamEventError {
    std::optional<QString> code;
};

// How the objects of a chat answer become events; no network, no state.
struct StreamEventRules {
    // One data object of the event stream: appends what it yields to `out`;
    // returns the error when the object ends the answer with one.
    static std::optional<StreamEventError> apply(const QJsonObject& object, QList<StreamEvent>& out);
    // The same rules on the object's JSON text as the event reader hands it
    // on, without building a document (the answer's hot path).
    static std::optional<StreamEventError> apply(QByteArrayView payload, QList<StreamEvent>& out);
    // The whole JSON reply that stands in for an event stream.
    static QList<StreamEvent> whole(const QByteArray& body);
    // The code of an "error" event (shared with the agent's rounds).
    static std::optional<QString> errorType(const QJsonObject& object);
    // The reply's "content" as a list of objects; empty when the body is not
    // a JSON object, has no such array, or any element is not an object.
    static QList<QJsonObject> contentBlocks(const QByteArray& body);
};

}  // namespace tavlen
