#pragma once
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "model/repo_sel.h"

namespace tavlen {

class Workspace;

// The coding agent's tools: the catalogue sent with every agent request, the
// system prompt of an agent turn, and the one entry that runs a tool call.
// Every failure comes back as an outcome marked as an error; nothing throws.
namespace AgentTools {

// What one tool call gave: the text for the model and the step, a new label
// for the step, the diff of a staged change, and whether the call failed.
struct Outcome {
    QString text;
    std::optional<QString> label;
    std::optional<QString> diff;
    bool isError = false;
};

// A tool's own failure; its text goes back to the model behind "Error: ".
struct ToolFail {
    QString text;
};

// The eight tool schemas, in catalogue order.
const QList<QJsonObject>& definitions();
// The system prompt of an agent turn.
QString systemPrompt(const RepoSel& repo, const QStringList& top, const QString& memory, const QString& mode);
// The short label of a call: a path, query, command or commit message.
std::optional<QString> label(const QString& name, const QString& args);
// A path argument without blanks around it, leading "./" and "/" or a
// trailing "/"; "." becomes the empty text.
QString clean(const QString& path);
// Runs one tool call against the repository session.
QCoro::Task<Outcome> run(QString name, QString args, Workspace& ws);

}  // namespace AgentTools

}  // namespace tavlen
