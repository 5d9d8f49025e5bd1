#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace tavlen {

// One tool call of the coding agent as a message shows it and a stored chat
// keeps it.
struct ToolStep {
    enum class Status { running, done, error };

    QString id;
    QString name;
    QString args;
    Status status = Status::running;
    std::optional<QString> label;
    std::optional<QString> output;
    std::optional<QString> diff;

    // The stored form: "id", "name", "args", "status" ("done", else "error",
    // so a step still running is stored as failed), and when set "label",
    // "output" (first 4,000 characters) and "diff" (first 60,000 characters).
    QJsonObject dict() const;
    // Reads a stored step; none without a string "id" and a string "name".
    static std::optional<ToolStep> from(const QJsonObject& stored);

    static QString statusText(Status status);
    static std::optional<Status> statusFrom(const QString& text);

    friend bool operator==(const ToolStep&, const ToolStep&) = default;
};

}  // namespace tavlen
