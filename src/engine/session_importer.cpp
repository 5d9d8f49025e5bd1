/*
 * Finds session files on disk and passes a text on to the script host for parsing. The search of
 * the agents' folders and the search of dropped folders share one recursive walk, each giving it a
 * visitor that filters entries and fills the result list. Both run on the calling thread, while
 * parsing returns a future from the shared host. Nothing here opens a session file: the searches
 * judge by name, kind, size and date.
 */
#include "engine/session_importer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

#include "engine/session_script.h"
#include "service/translation.h"

namespace tavlen::SessionImporter {

namespace {

struct AgentFolder {
    const char* agent;
    const char* folder;
};
constexpr AgentFolder kAgentFolders[] = {
    {"Claude Code", ".claude/projects"},
    {"Codex", ".codex/sessions"},
};

// Leaving out "." and ".." matters: an unlimited walk that entered "." would never end.
constexpr QDir::Filters kWalk = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// Walks a folder depth first, never through a symbolic link, calling `visit`
// with each entry and its level (1 for the folder's own entries). `visit`
// returns false to stop the whole walk.
template <typename Visit>
bool walk(const QString& dir, int level, int maxLevel, Visit&& visit) {
    // A maxLevel of 0 means no limit. With 5, entries at level 5 are still visited, but folders
    // among them yield nothing.
    if (maxLevel > 0 && level > maxLevel) return true;
    QDirIterator it(dir, kWalk);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!visit(info, level)) return false;
        // A false from below is passed up through every level, so one refusal ends the whole walk.
        if (info.isDir() && !info.isSymLink())
            if (!walk(info.filePath(), level + 1, maxLevel, visit)) return false;
    }
    return true;
}

// Year 1 puts files without a valid date at the end of a newest-first list.
QDateTime distantPast() {
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

}  // namespace

QList<Found> local(int limit, const QString& home) {
    QList<Found> found;
    for (const AgentFolder& a : kAgentFolders) {
        const QString root = QDir(home).filePath(QString::fromLatin1(a.folder));
        const bool codex = QLatin1String(a.agent) == QLatin1String("Codex");
        walk(root, 1, 0, [&](const QFileInfo& info, int) {
            if (info.isSymLink() || !info.isFile() || info.suffix() != QLatin1String("jsonl")) return true;
            const qint64 size = info.size();
            if (size < 1 || size > maxLocalBytes) return true;
            QDateTime date = info.lastModified().toUTC();
            if (!date.isValid()) date = distantPast();
            QString project;
            // The name of the folder holding the file, with dashes as slashes: "-srv-app" gives
            // "/srv/app".
            if (!codex) project = info.dir().dirName().replace(QLatin1Char('-'), QLatin1Char('/'));
            found.append(
                Found{QUrl::fromLocalFile(info.filePath()), QString::fromLatin1(a.agent), project, date, size});
            return true;
        });
    }
    // Stable, so files of equal date keep the order in which they were found.
    std::stable_sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.date > y.date; });
    // A negative limit keeps everything; 0 gives an empty list.
    if (limit >= 0 && found.size() > limit) found.resize(limit);
    return found;
}

QList<Found> local(int limit) {
    return local(limit, QDir::homePath());
}

QList<QUrl> files(const QList<QUrl>& urls) {
    QList<QUrl> out;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        if (!info.exists()) continue;
        if (!info.isDir()) {
            out.append(url);
            continue;
        }
        walk(info.filePath(), 1, folderDepth, [&](const QFileInfo& entry, int) {
            // The count covers the whole output, including earlier urls; files given directly are
            // added without this check.
            if (out.size() >= folderCap) return false;
            const QString ext = entry.suffix().toLower();
            if (!entry.isSymLink() &&
                (ext == QLatin1String("jsonl") || ext == QLatin1String("json") || ext == QLatin1String("ndjson")))
                out.append(QUrl::fromLocalFile(entry.filePath()));
            return true;
        });
    }
    return out;
}

QFuture<QList<ImportedChat>> parse(const QString& text) {
    return SessionScript::shared().parse(text);
}

QString label(const QString& source) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("claude-code"), QStringLiteral("Claude Code")},
        {QStringLiteral("codex"), QStringLiteral("Codex")},
        {QStringLiteral("deepseek"), QStringLiteral("DeepSeek")},
        {QStringLiteral("chatgpt"), QStringLiteral("ChatGPT")},
    };
    // The other labels are the products' own names; this one is a word.
    if (source == QLatin1String("messages")) return L("Chat");
    // An id missing from the table comes back unchanged.
    return labels.value(source, source);
}

}  // namespace tavlen::SessionImporter
