#pragma once
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "model/change.h"
#include "model/repo_sel.h"

namespace tavlen {

class Workspace;

// The coding agent's tools: the catalogue sent with every agent request, the
// system prompt of an agent turn, and the one entry that runs a tool call.
// Every failure comes back as an outcome marked as an error; `run` never
// throws. Views call only `label` (the short label of a step row).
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

// The decoded argument object of one call, read through the alternative
// argument names the models use.
struct Args {
    QJsonObject object;

    // The value under `key`, else under its first alternative present.
    std::optional<QJsonValue> any(const QString& key) const;
    // A number (cut toward zero), or a text of an optional sign and digits.
    std::optional<qint64> integer(const QString& key) const;
    // JSON true, or the text "true".
    bool boolean(const QString& key) const;
    // A text; throws ToolFail with the missing-parameter message otherwise.
    QString need(const QString& key) const;
};

// The eight tool schemas, in catalogue order.
const QList<QJsonObject>& definitions();
// Canonical argument name to its alternatives, in the order they are tried.
const QHash<QString, QStringList>& aliases();
// The system prompt of an agent turn.
QString systemPrompt(const RepoSel& repo, const QStringList& top, const QString& memory, const QString& mode);
// The short label of a call: a path, query, command or commit message.
std::optional<QString> label(const QString& name, const QString& args);
// A path argument without blanks around it, leading "./" and "/" or a
// trailing "/"; "." becomes the empty text.
QString clean(const QString& path);
// Refuses a path that could mean another file than it reads: an empty, "."
// or ".." segment, a NUL or another control character. Throws ToolFail.
void checkPath(const QString& path);
// Runs one tool call against the repository session.
QCoro::Task<Outcome> run(QString name, QString args, Workspace& ws);

// The listing of list_files, ls and tree.
QString list(const Workspace& ws, const QString& dir, bool recursive);
// The new text and the number of replacements of an exact edit.
std::pair<QString, qsizetype> applyEdit(const QString& text, QString old, QString now, bool all);
// search_files: names, then contents, with one regular expression. The
// contents are scanned off the main thread with a deadline.
QCoro::Task<QString> search(Workspace& ws, QString query, QString dir, bool regex, bool cs);
// run_command: the workspace shell, answered from the session; it never
// starts a process.
QCoro::Task<QString> command(QString line, Workspace& ws);

// What the tools answer, from the texts alone: the tools above give these,
// and the demonstration's agent run builds its steps with them, so that it
// shows what a real run shows.
//
// read_file: the whole text, or its lines `start` to `end` (from 1, as the
// tool's arguments give them).
QString readReply(const QString& path, const QString& text, std::optional<qint64> start = std::nullopt,
                  std::optional<qint64> end = std::nullopt);
// write_file, edit_file (with its number of replacements), delete_file and
// propose_commit (with the number of staged files).
QString writeReply(const QString& path, const QString& content);
QString editReply(const QString& path, qsizetype count);
QString deleteReply(const QString& path);
QString proposeReply(const QString& message, qsizetype files);
// The listing of list_files, ls and tree over these paths.
QString list(const QStringList& paths, const QString& dir, bool recursive);
// search_files over these paths and the texts given (path and text), on the
// calling thread. Throws ToolFail for a pattern that does not compile.
QString searchIn(const QStringList& paths, const QList<std::pair<QString, QString>>& texts, const QString& query,
                 const QString& dir, bool regex, bool cs);
// git status of these staged changes on `branch`.
QString gitStatus(const QString& branch, const QList<Change>& changes);

// How long one search may scan contents before it returns what it found.
inline int searchDeadlineMs = 4000;

}  // namespace AgentTools

}  // namespace tavlen
