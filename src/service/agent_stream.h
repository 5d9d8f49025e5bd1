#pragma once
#include "service/stream.h"
#include "service/stream_event.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace tavlen {

// One event of a coding agent's round.
struct AgentEvent {
    enum class Kind { text, toolStart, toolInput, stop };
    Kind kind = Kind::stop;
    QString text;                   // text: the piece
    int index = 0;                  // toolStart, toolInput: the content block of the call
    QString id;                     // toolStart: the call's id
    QString name;                   // toolStart: the tool's name
    QString json;                   // toolInput: a fragment of the call's input
    std::optional<QString> reason;  // stop: the stop reason the service last reported

    static AgentEvent makeText(QString piece);
    static AgentEvent toolStart(int index, QString id, QString name);
    static AgentEvent toolInput(int index, QString json);
    static AgentEvent stop(std::optional<QString> reason);
    friend bool operator==(const AgentEvent&, const AgentEvent&) = default;
};

// How the objects of one round become events. Carries the stop reason from
// line to line; one instance per round.
class AgentEventRules {
public:
    std::optional<StreamEventError> apply(const QJsonObject& object, QList<AgentEvent>& out);
    // The body has ended: the closing stop.
    AgentEvent end() const { return AgentEvent::stop(stopReason_); }
    // The whole JSON reply that stands in for an event stream, its stop included.
    static QList<AgentEvent> whole(const QByteArray& body);

private:
    std::optional<QString> stopReason_;
};

// One round of the coding agent: text, tool calls with their input, and one
// closing stop when the reply ends normally. Writes no log line.
class AgentStream final : public Stream<AgentEvent> {
public:
    AgentStream() : Stream(false) {}
    using StreamBase::start;

protected:
    std::optional<StreamEventError> onObject(const QJsonObject& object) override;
    void onBodyEnd() override;
    void onWhole(const QByteArray& body) override;

private:
    AgentEventRules rules_;
    QList<AgentEvent> batch_;
};

}  // namespace tavlen
