/*
 * Converts tool steps to and from their stored form and names their statuses. The stored form
 * knows two statuses, so a running step comes back as an error, while statusText() and
 * statusFrom() cover all three and undo each other. Long output and diffs are cut on writing;
 * from() takes them as they are.
 */
#include "model/tool_step.h"

#include "model/graphemes.h"

namespace tavlen {

namespace {
constexpr qsizetype kStoredOutput = 4000;
constexpr qsizetype kStoredDiff = 60000;

// A member that is missing, null or no string gives none, so a bad label, output or diff does not
// reject the step.
std::optional<QString> optionalString(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isString()) return v.toString();
    return std::nullopt;
}
}  // namespace

QString ToolStep::statusText(Status status) {
    switch (status) {
        case Status::running:
            return QStringLiteral("running");
        case Status::done:
            return QStringLiteral("done");
        case Status::error:
            return QStringLiteral("error");
    }
    // Reached only by a value outside the enum, since the switch names each status.
    return QStringLiteral("error");
}

std::optional<ToolStep::Status> ToolStep::statusFrom(const QString& text) {
    if (text == u"running") return Status::running;
    if (text == u"done") return Status::done;
    if (text == u"error") return Status::error;
    return std::nullopt;
}

QJsonObject ToolStep::dict() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("args"), args);
    o.insert(QStringLiteral("status"), status == Status::done ? QStringLiteral("done") : QStringLiteral("error"));
    if (label) o.insert(QStringLiteral("label"), *label);
    if (output) o.insert(QStringLiteral("output"), Graphemes::prefix(*output, kStoredOutput));
    if (diff) o.insert(QStringLiteral("diff"), Graphemes::prefix(*diff, kStoredDiff));
    return o;
}

std::optional<ToolStep> ToolStep::from(const QJsonObject& stored) {
    const QJsonValue id = stored.value(QStringLiteral("id"));
    const QJsonValue name = stored.value(QStringLiteral("name"));
    if (!id.isString() || !name.isString()) return std::nullopt;
    ToolStep step;
    step.id = id.toString();
    step.name = name.toString();
    // toString() gives an empty string for a missing or non-string member, so a step without
    // arguments still loads.
    step.args = stored.value(QStringLiteral("args")).toString();
    // Only the exact string "done" counts as done; a missing status reads as an error, and a
    // loaded step is never running.
    step.status =
        stored.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("done")) ? Status::done : Status::error;
    step.label = optionalString(stored, QStringLiteral("label"));
    step.output = optionalString(stored, QStringLiteral("output"));
    step.diff = optionalString(stored, QStringLiteral("diff"));
    return step;
}

}  // namespace tavlen
