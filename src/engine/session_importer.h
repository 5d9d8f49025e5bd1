#pragma once
#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include "engine/imported_chat.h"

namespace tavlen {

// The session import's file work: which files an import reads, the session
// files that the two command-line agents keep in the home folder, and the
// parse of one file's text through the reader script (session_script.h).
namespace SessionImporter {

// One local session file.
struct Found {
    QUrl url;
    QString agent;    // "Claude Code" or "Codex"
    QString project;  // the project folder (Claude Code), else empty
    QDateTime date;   // modification time; the distant past when unknown
    qint64 size = 0;

    QUrl id() const { return url; }
    bool operator==(const Found&) const = default;
};

// Local session files are offered from 1 byte up to this size.
constexpr qint64 maxLocalBytes = 157'286'400;
// A dropped folder is searched this many levels down.
constexpr int folderDepth = 5;
// A folder's search stops once the list holds this many files.
constexpr int folderCap = 500;

// The newest local session files under `home`, at most `limit`, newest first.
// Walks whole folder trees without following symbolic links: call it off the
// main thread.
QList<Found> local(int limit, const QString& home);
QList<Found> local(int limit);

// The files to read from what was dropped or picked: files as they are,
// folders searched for .jsonl, .json and .ndjson files. Symbolic links inside
// a folder are not followed. Touches the disk: call it off the main thread.
QList<QUrl> files(const QList<QUrl>& urls);

// The records of one file's text, parsed on the reader script's thread.
QFuture<QList<ImportedChat>> parse(const QString& text);

// The display label of a source id; an unknown id is itself.
QString label(const QString& source);

}  // namespace SessionImporter
}  // namespace tavlen
