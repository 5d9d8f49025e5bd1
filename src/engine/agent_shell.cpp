// run_command: a few familiar terminal commands answered from the repository
// session and its staged changes. No process, file system or shell is ever
// involved; the words are only compared and looked up.
#include <QJsonArray>
#include <QJsonDocument>

#include "engine/agent_tools.h"
#include "engine/diff.h"
#include "engine/workspace.h"

namespace tavlen {

namespace AgentTools {

namespace {

constexpr qsizetype kHeadTail = 20;

QString shellHelp() {
    return QStringLiteral(
        "Commands: ls [path], tree [path], cat <file>, head <file>, tail <file>, wc -l <file>, grep <text> [path], "
        "find <name>, git status, git diff [path], validate [path], ci status");
}

// An empty text is refused as well: the wrapper parses, but holds no value.
bool jsonParses(const QString& text) {
    QJsonParseError err;
    // Wrapped in an array so that a scalar at the top is accepted; the
    // wrapper must then hold exactly one value ("1,2" would give two).
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArrayLiteral("[") + text.toUtf8() + QByteArrayLiteral("\n]"), &err);
    return err.error == QJsonParseError::NoError && doc.array().size() == 1;
}

// Answers cat, head, tail and wc. `name` and `path` are references held across the wait, so the
// caller has to keep both alive until the task ends, as command() does by awaiting it at once.
QCoro::Task<QString> fileCommand(const QString& name, const QString& path, Workspace& ws) {
    // Tested before checkPath(), so a command without a file gets the plain "not found" answer.
    if (path.isEmpty()) throw ToolFail{QStringLiteral("File not found: ") + path};
    checkPath(path);
    const std::optional<QString> text = co_await ws.current(path);
    if (!text) throw ToolFail{QStringLiteral("File not found: ") + path};
    const QStringList lines = Diff::lines(*text);
    if (name == u"wc") co_return QString::number(lines.size()) + QLatin1Char(' ') + path;
    if (name == u"head") co_return lines.mid(0, kHeadTail).join(QLatin1Char('\n'));
    // Of 50 lines this starts at index 30. The floor of 0 covers files shorter than kHeadTail,
    // which are shown whole.
    if (name == u"tail") co_return lines.mid(std::max<qsizetype>(0, lines.size() - kHeadTail)).join(QLatin1Char('\n'));
    // What is left is cat, so a new name routed here needs its own branch above.
    co_return *text;
}

}  // namespace

QString gitStatus(const QString& branch, const QList<Change>& changes) {
    if (changes.isEmpty())
        return QStringLiteral("On branch ") + branch + QStringLiteral("\nnothing to commit, working tree clean");
    QStringList lines;
    for (const Change& c : changes) {
        // The state follows from which side is missing. Content is tested first, so a change
        // without content reads as deleted whatever its original is.
        const QString state = !c.content    ? QStringLiteral("deleted")
                              : !c.original ? QStringLiteral("new file")
                                            : QStringLiteral("modified");
        lines.append(QStringLiteral("  ") + state + QStringLiteral(":   ") + c.path);
    }
    return QStringLiteral("On branch ") + branch + QStringLiteral("\nChanges not committed:\n") +
           lines.join(QLatin1Char('\n'));
}

namespace {

// The path a "git diff" names last, if any.
QString diffFilter(const QStringList& words) {
    QStringList after;
    // Starts after "git" and "diff" and passes over options, so "git diff --stat a.txt" gives
    // "a.txt".
    for (qsizetype i = 2; i < words.size(); ++i)
        if (!words[i].startsWith(QLatin1Char('-'))) after.append(words[i]);
    return after.isEmpty() ? QString() : clean(after.last());
}

// The diffs are computed aside, one file after the other.
QCoro::Task<QString> gitDiff(Workspace& ws, QString filter) {
    // Works on its own copy, which can be filtered and stays the same across the waits below.
    QList<Change> wanted = ws.changes();
    // The path has to match exactly; a directory name selects nothing and ends in "(no changes)".
    if (!filter.isEmpty()) wanted.removeIf([&](const Change& c) { return c.path != filter; });
    if (wanted.isEmpty()) co_return QStringLiteral("(no changes)");
    QStringList diffs;
    for (const Change& c : wanted) {
        QCoro::Task<ChangeDiff> diff = ws.diff(c);
        // Waiting inside the loop keeps the diffs in the order of the changes.
        const ChangeDiff made = co_await std::move(diff);
        diffs.append(made.text);
    }
    co_return diffs.join(QLatin1Char('\n'));
}

// Looks at staged files only, and passes over deletions since they have no text to check. Only
// names ending in ".json" are parsed; other files are listed as ok without being read.
QString validate(const Workspace& ws, const QString& path) {
    QStringList lines;
    for (const Change& c : ws.changes()) {
        if (!c.content || (!path.isEmpty() && c.path != path)) continue;
        if (c.path.endsWith(QStringLiteral(".json")) && !jsonParses(*c.content))
            lines.append(QStringLiteral("error\t") + c.path + QStringLiteral(": invalid JSON"));
        else
            lines.append(QStringLiteral("ok\t") + c.path);
    }
    if (lines.isEmpty())
        return path.isEmpty() ? QStringLiteral("No changed files to validate.")
                              : path + QStringLiteral(": not changed.");
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// Splits the line into words and answers by the first one. Words that start with "-" are kept out
// of the operands, so "wc -l a.txt" and "wc a.txt" do the same. The line is taken by value because
// the coroutine may still need it after a wait.
QCoro::Task<QString> command(QString line, Workspace& ws) {
    const QStringList words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) throw ToolFail{QStringLiteral("Empty command.")};
    const QString name = words.first();
    QStringList operands;
    for (qsizetype i = 1; i < words.size(); ++i)
        if (!words[i].startsWith(QLatin1Char('-'))) operands.append(words[i]);
    // The last operand serves as the path, so "head -n 5 a.txt" opens a.txt; the 5 is not read,
    // and head keeps to kHeadTail lines.
    const QString path = operands.isEmpty() ? QString() : clean(operands.last());

    if (name == u"help") co_return shellHelp();
    if (name == u"ls") co_return list(ws, path, false);
    if (name == u"tree") co_return list(ws, path, true);
    if (name == u"find") {
        // A bare "find" lists the whole tree.
        if (words.size() == 1) co_return list(ws, QString(), true);
        // Only the last word counts, and its stars are dropped: "find . -name *.cpp" searches for
        // the plain text ".cpp", ignoring case.
        QString pattern = words.last();
        pattern.remove(QLatin1Char('*'));
        co_return co_await search(ws, pattern, QString(), false, false);
    }
    if (name == u"cat" || name == u"head" || name == u"tail" || name == u"wc")
        co_return co_await fileCommand(name, path, ws);
    if (name == u"grep") {
        QString text = operands.isEmpty() ? QString() : operands.first();
        while (text.startsWith(QLatin1Char('"')) || text.startsWith(QLatin1Char('\''))) text.remove(0, 1);
        while (text.endsWith(QLatin1Char('"')) || text.endsWith(QLatin1Char('\''))) text.chop(1);
        // With a single operand, `path` holds the search text itself, so it is a directory only
        // from two operands on.
        const QString dir = operands.size() >= 2 ? path : QString();
        // grep's text is a regular expression, and case counts unless "-i" stands as a word of its
        // own.
        co_return co_await search(ws, text, dir, true, !words.contains(QStringLiteral("-i")));
    }
    if (name == u"git") {
        // A bare "git" leaves this empty and is refused along with the other subcommands.
        const QString sub = words.size() > 1 ? words[1] : QString();
        // With no repository selected the branch is shown as "?".
        if (sub == u"status") co_return gitStatus(ws.repo() ? ws.repo()->branch : QStringLiteral("?"), ws.changes());
        if (sub != u"diff") throw ToolFail{QStringLiteral("Only git status and git diff are supported.")};
        QCoro::Task<QString> diffs = gitDiff(ws, diffFilter(words));
        co_return co_await std::move(diffs);
    }
    if (name == u"validate") co_return validate(ws, path);
    // The words after "ci" are not looked at, so "ci" alone also shows the checks.
    if (name == u"ci") co_return co_await ws.checks();
    // An unknown command fails with a pointer to `help`, so the model can correct its next call.
    throw ToolFail{QStringLiteral("Unsupported command ") + name +
                   QStringLiteral(". There is NO npm/node/OS shell. Run `help` for the list.")};
}

}  // namespace AgentTools

}  // namespace tavlen
