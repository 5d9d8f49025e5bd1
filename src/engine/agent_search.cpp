// search_files: a name pass and a content pass with one regular expression.
// The texts are gathered on the main thread (the session lives there); the
// matching runs on a worker with a deadline and a stop flag checked per line,
// so a heavy pattern never freezes the window.
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent>
#include <atomic>
#include <memory>

#include "engine/agent_tools.h"
#include "engine/diff.h"
#include "engine/workspace.h"
#include "model/graphemes.h"

namespace tavlen {

namespace AgentTools {

namespace {

constexpr int kNamesShown = 30;
// Limits the files whose text is loaded. Paths past the limit still take part in the name pass.
constexpr qsizetype kCandidates = 400;
// Counts matching lines over all files together, not per file.
constexpr int kMostMatches = 120;
constexpr qsizetype kExcerpt = 200;

// All that the scan needs, held by value so that the worker never touches the workspace. Copies of
// this struct still share one stop flag through the pointer, which is how the main thread reaches
// a running scan.
struct SearchInput {
    QRegularExpression pattern;
    QStringList names;  // every path inside the directory
    QList<std::pair<QString, QString>> texts;
    int deadlineMs = 0;
    std::shared_ptr<std::atomic<bool>> stop;
};

struct SearchFound {
    QStringList names;
    QStringList matches;
    bool timedOut = false;
};

bool blankForExcerpt(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString excerptOf(QStringView line) {
    qsizetype from = 0, to = line.size();
    while (from < to && blankForExcerpt(line[from])) ++from;
    while (to > from && blankForExcerpt(line[to - 1])) --to;
    return Graphemes::prefix(line.mid(from, to - from).toString(), kExcerpt);
}

// Tries the names first, then the texts line by line. The clock and the stop flag are read between
// matches, so a match that has begun runs to its end. Whatever was found before a stop is
// returned.
SearchFound scanSearch(const SearchInput& in) {
    SearchFound out;
    QElapsedTimer clock;
    clock.start();
    // A stop and a passed deadline are recorded alike; either one ends the scan with timedOut set.
    auto over = [&] {
        if (in.stop->load() || clock.elapsed() >= in.deadlineMs) {
            out.timedOut = true;
            return true;
        }
        return false;
    };
    for (const QString& p : in.names) {
        if (over()) return out;
        // Only the last part of the path is tested: "src/app/main.cpp" is tried as "main.cpp", so
        // a query for "app" does not find it by name.
        if (in.pattern.match(p.section(QLatin1Char('/'), -1)).hasMatch()) out.names.append(p);
    }
    for (const auto& [path, text] : in.texts) {
        qsizetype number = 0;
        qsizetype from = 0;
        const QStringView all(text);
        while (from < all.size()) {
            qsizetype at = all.indexOf(QLatin1Char('\n'), from);
            const bool last = at < 0;
            // The last line may lack a line break; it then ends at the text's end, and the step
            // past it finishes the loop.
            if (last) at = all.size();
            const QStringView line = all.mid(from, at - from);
            ++number;
            if (over()) return out;
            if (in.pattern.match(line).hasMatch()) {
                out.matches.append(path + QLatin1Char(':') + QString::number(number) + QStringLiteral(": ") +
                                   excerptOf(line));
                if (out.matches.size() == kMostMatches) return out;
            }
            from = at + 1;
        }
    }
    return out;
}

// Plain text is escaped, so "a.b" finds only those three characters. A bad expression throws here,
// before any text is loaded.
QRegularExpression searchPattern(const QString& query, bool regex, bool cs) {
    QRegularExpression pattern(regex ? query : QRegularExpression::escape(query),
                               cs ? QRegularExpression::NoPatternOption : QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isValid())
        throw ToolFail{QStringLiteral("Invalid regular expression. Use regex=false for plain text.")};
    return pattern;
}

QString searchReport(const SearchFound& found, const QString& query, const QString& dir, int deadlineMs) {
    QStringList lines;
    if (!found.names.isEmpty()) {
        lines << QStringLiteral("Files:");
        lines << found.names.mid(0, kNamesShown);
    }
    if (!found.matches.isEmpty()) {
        if (!found.names.isEmpty()) lines << QString();
        lines << QStringLiteral("Matches:");
        lines << found.matches;
    }
    // A search that ran out of time with nothing found gets this line and the note below it.
    if (lines.isEmpty())
        lines << QStringLiteral("No matches for ") + query +
                     (dir.isEmpty() ? QString() : QStringLiteral(" in ") + dir) + QLatin1Char('.');
    if (found.timedOut)
        lines << QStringLiteral("(The search stopped after ") + QString::number(deadlineMs / 1000.0) +
                     QStringLiteral(" s; there may be more matches. Narrow the query or the path.)");
    return lines.join(QLatin1Char('\n'));
}

// Tells the worker to stop when the search is abandoned.
struct StopOnExit {
    // Shared with the worker, so the flag outlives whichever side ends first. Setting it after a
    // finished scan changes nothing.
    std::shared_ptr<std::atomic<bool>> flag;
    ~StopOnExit() { flag->store(true); }
};

}  // namespace

// The strings are taken by value because the coroutine can outlive the caller's arguments. `ws` is
// only a reference, which is why it is guarded below.
QCoro::Task<QString> search(Workspace& ws, QString query, QString dir, bool regex, bool cs) {
    // The slash keeps "src" from also taking in "src2/a.txt"; an empty prefix lets every path
    // through.
    const QString prefix = dir.isEmpty() ? QString() : dir + QLatin1Char('/');

    SearchInput in;
    in.pattern = searchPattern(query, regex, cs);
    for (const QString& p : ws.allPaths())
        if (p.startsWith(prefix)) in.names.append(p);
    QStringList candidates;
    for (const QString& p : ws.textPaths())
        if (p.startsWith(prefix)) candidates.append(p);
    candidates = candidates.mid(0, kCandidates);
    // The workspace goes with the store; a search that outlives it reads no more of it.
    const QPointer<Workspace> alive(&ws);
    const ToolFail gone{QStringLiteral("The repository was closed during the search.")};
    co_await ws.preload(candidates);
    for (const QString& p : candidates) {
        // Checked on every round because the workspace may have gone during the preload or the
        // previous wait. After the loop `ws` is not used again.
        if (!alive) throw gone;
        std::optional<QString> text;
        bool staged = false;
        // A staged change takes precedence over the repository's text. A staged deletion has no
        // content, so the file is left out of the content pass.
        for (const Change& c : ws.changes())
            if (c.path == p) {
                staged = true;
                text = c.content;
                break;
            }
        if (!staged) {
            try {
                text = co_await ws.original(p);
            } catch (...) {
                // A file that cannot be loaded is skipped, and the search goes on with the others.
                continue;
            }
        }
        if (text) in.texts.append({p, *text});
    }
    in.deadlineMs = searchDeadlineMs;
    in.stop = std::make_shared<std::atomic<bool>>(false);
    // Lives in the coroutine's frame, so destroying the frame during the wait below sets the flag.
    StopOnExit stopper{in.stop};
    // The future is named before the wait: our compiler destroys a temporary
    // with a destructor twice when it sits inside the co_await expression.
    QFuture<SearchFound> scan = QtConcurrent::run(scanSearch, in);
    const SearchFound found = co_await std::move(scan);

    co_return searchReport(found, query, dir, in.deadlineMs);
}

// The same search over paths and texts handed in by the caller. It scans on the calling thread,
// without the candidate limit, and returns when the scan ends or the deadline passes.
QString searchIn(const QStringList& paths, const QList<std::pair<QString, QString>>& texts, const QString& query,
                 const QString& dir, bool regex, bool cs) {
    const QString prefix = dir.isEmpty() ? QString() : dir + QLatin1Char('/');
    SearchInput in;
    in.pattern = searchPattern(query, regex, cs);
    for (const QString& p : paths)
        if (p.startsWith(prefix)) in.names.append(p);
    for (const auto& text : texts)
        if (text.first.startsWith(prefix)) in.texts.append(text);
    in.deadlineMs = searchDeadlineMs;
    // Nothing sets this flag, but scanSearch() reads it, so it must exist.
    in.stop = std::make_shared<std::atomic<bool>>(false);
    return searchReport(scanSearch(in), query, dir, in.deadlineMs);
}

}  // namespace AgentTools

}  // namespace tavlen
