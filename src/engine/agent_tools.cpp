// The executor of the agent's tool calls and the file tools.
#include "engine/agent_tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringMatcher>
#include <algorithm>

#include "engine/diff.h"
#include "engine/workspace.h"
#include "model/graphemes.h"
#include "service/api_error.h"
#include "service/github_error.h"

namespace tavlen {

namespace AgentTools {

namespace {
// Applied in `run` to the text of a call that succeeded. Error texts are not cut, and the
// truncation note is added on top of this limit.
constexpr qsizetype kLongestOutput = 32000;

// Valid JSON is not enough: an array such as `[1]` parses but is refused like broken text, because
// arguments are looked up by name.
std::optional<QJsonObject> decodeArgs(const QString& text) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

QString toolNames() {
    QStringList names;
    for (const QJsonObject& d : definitions()) names.append(d.value("name").toString());
    return names.join(QStringLiteral(", "));
}

// A directory exists here only as the leading part of some file's path. The added slash keeps
// `src` from matching `srcs/a.txt`.
bool isDirectory(const Workspace& ws, const QString& path) {
    const QString prefix = path + QLatin1Char('/');
    const QStringList all = ws.allPaths();
    return std::any_of(all.begin(), all.end(), [&](const QString& p) { return p.startsWith(prefix); });
}

// The non-overlapping occurrences of `old` in `text`, from left to right.
qsizetype occurrences(const QString& text, const QString& old) {
    // `old` must not be empty, or the search below would never move forward; `applyEdit` refuses
    // an empty one before it counts.
    const QStringMatcher matcher(old);
    qsizetype count = 0;
    // Stepping by the whole match keeps matches from overlapping: `aa` is found twice in `aaaa`
    // and once in `aaa`.
    for (qsizetype at = matcher.indexIn(text, 0); at >= 0; at = matcher.indexIn(text, at + old.size())) ++count;
    return count;
}

// The length of a text in UTF-8, without encoding it.
qint64 utf8Size(QStringView text) {
    // Counts by code unit: `aé€` gives 1 + 2 + 3 = 6 bytes.
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            // The pair is one character of four bytes, so its second half must not be counted
            // again.
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

// The file that stands where a directory of `path` would have to be: the
// nearest leading part of the path that is a file, or empty.
QString fileAbove(const Workspace& ws, const QString& path) {
    const QStringList all = ws.allPaths();
    const QSet<QString> files(all.begin(), all.end());
    // Tries the leading parts from the shortest on: for `a/b/c.txt` first `a`, then `a/b`. The
    // full path is never tested, so overwriting an existing file is not taken for a clash.
    for (qsizetype slash = path.indexOf(QLatin1Char('/')); slash > 0;
         slash = path.indexOf(QLatin1Char('/'), slash + 1))
        if (files.contains(path.left(slash))) return path.left(slash);
    return {};
}

QString countLines(const QString& text) {
    return QString::number(Diff::lines(text).size());
}

// A path argument, cleaned and checked before anything reads or stages it.
QString pathArg(const Args& args) {
    // Cleaning comes first, so `/src/a.txt/` is accepted as `src/a.txt`. A path that cleans to
    // nothing is still refused, since `checkPath` sees one empty segment.
    const QString path = clean(args.need(QStringLiteral("path")));
    checkPath(path);
    return path;
}

QCoro::Task<Outcome> readFile(const Args& args, Workspace& ws) {
    const QString path = pathArg(args);
    // Tested before the lookup so that a directory gets the hint to use list_files instead of a
    // "not found" answer.
    if (isDirectory(ws, path)) throw ToolFail{path + QStringLiteral(" is a directory. Use list_files.")};
    const std::optional<QString> text = co_await ws.current(path);
    if (!text)
        throw ToolFail{QStringLiteral("File not found: ") + path +
                       QStringLiteral(". Use list_files or search_files to find the right path.")};
    co_return Outcome{readReply(path, *text, args.integer(QStringLiteral("start_line")),
                                args.integer(QStringLiteral("end_line"))),
                      path, std::nullopt, false};
}

QCoro::Task<Outcome> writeFile(const Args& args, Workspace& ws) {
    const QString path = clean(args.need(QStringLiteral("path")));
    // `checkPath` would refuse this too, but with its general message; the early test names the
    // actual problem.
    if (path.isEmpty()) throw ToolFail{QStringLiteral("path is empty.")};
    checkPath(path);
    const QString content = args.need(QStringLiteral("content"));
    // A repository tree cannot hold a file and a directory under the same name. This test covers a
    // path that is already a directory, the next one a path that runs through an existing file.
    if (isDirectory(ws, path)) throw ToolFail{path + QStringLiteral(" is a directory.")};
    if (const QString file = fileAbove(ws, path); !file.isEmpty())
        throw ToolFail{QStringLiteral("Cannot create ") + path + QStringLiteral(": ") + file +
                       QStringLiteral(" is a file, not a directory. Choose another path, or delete ") + file +
                       QStringLiteral(" first.")};
    const QString diff = co_await ws.stage(path, content);
    co_return Outcome{writeReply(path, content), path, diff, false};
}

QCoro::Task<Outcome> editFile(const Args& args, Workspace& ws) {
    const QString path = pathArg(args);
    const std::optional<QString> text = co_await ws.current(path);
    if (!text)
        throw ToolFail{QStringLiteral("File not found: ") + path + QStringLiteral(". Use write_file to create it.")};
    const QString old = args.need(QStringLiteral("old_string"));
    const QString now = args.need(QStringLiteral("new_string"));
    // `applyEdit` throws on a missing, ambiguous or oversized edit, so nothing is staged unless
    // the whole edit succeeded.
    const auto [result, count] = applyEdit(*text, old, now, args.boolean(QStringLiteral("replace_all")));
    const QString diff = co_await ws.stage(path, result);
    co_return Outcome{editReply(path, count), path, diff, false};
}

QCoro::Task<Outcome> deleteFile(const Args& args, Workspace& ws) {
    const QString path = pathArg(args);
    const std::optional<QString> text = co_await ws.current(path);
    if (!text) throw ToolFail{QStringLiteral("File not found: ") + path + QStringLiteral(".")};
    // No content, as opposed to an empty text, is what stages a deletion.
    const QString diff = co_await ws.stage(path, std::nullopt);
    co_return Outcome{deleteReply(path), path, diff, false};
}

Outcome proposeCommit(const Args& args, Workspace& ws) {
    const QString message = args.need(QStringLiteral("message"));
    if (ws.changes().isEmpty()) throw ToolFail{QStringLiteral("There are no pending changes to commit.")};
    const auto summary = args.any(QStringLiteral("summary"));
    // The summary is optional: a missing one, or one that is not a text, becomes an empty string
    // instead of failing the call.
    ws.setProposal(Proposal{message, summary && summary->isString() ? summary->toString() : QString()});
    return Outcome{proposeReply(message, ws.changes().size()), message, std::nullopt, false};
}

// Picks the tool by its exact name and lets failures pass through to `run`. `args` and `ws` are
// references used across suspensions, so the caller must keep both alive until the task ends.
QCoro::Task<Outcome> exec(const QString& name, const Args& args, Workspace& ws) {
    if (name == u"list_files") {
        const auto path = args.any(QStringLiteral("path"));
        // No `checkPath` here, because the directory is only compared with known paths: `..`
        // simply matches none and is reported as no such directory. An absent path means the root.
        const QString dir = clean(path && path->isString() ? path->toString() : QString());
        co_return Outcome{list(ws, dir, args.boolean(QStringLiteral("recursive"))),
                          dir.isEmpty() ? QStringLiteral("/") : dir, std::nullopt, false};
    }
    if (name == u"read_file") co_return co_await readFile(args, ws);
    if (name == u"write_file") co_return co_await writeFile(args, ws);
    if (name == u"edit_file") co_return co_await editFile(args, ws);
    if (name == u"delete_file") co_return co_await deleteFile(args, ws);
    if (name == u"search_files") {
        const QString query = args.need(QStringLiteral("query"));
        const auto path = args.any(QStringLiteral("path"));
        const QString dir = clean(path && path->isString() ? path->toString() : QString());
        const auto regex = args.any(QStringLiteral("regex"));
        // `Args::boolean` would turn a missing flag into false, but here the default is true, and
        // only a JSON false switches to plain text.
        const bool useRegex = regex && regex->isBool() ? regex->toBool() : true;
        const QString text = co_await search(ws, query, dir, useRegex, args.boolean(QStringLiteral("case_sensitive")));
        co_return Outcome{text, query, std::nullopt, false};
    }
    if (name == u"run_command") {
        const QString line = args.need(QStringLiteral("command"));
        const QString text = co_await command(line, ws);
        co_return Outcome{text, line, std::nullopt, false};
    }
    if (name == u"propose_commit") co_return proposeCommit(args, ws);
    // Listing the valid names lets the model correct its next call.
    throw ToolFail{QStringLiteral("Unknown tool ") + name + QStringLiteral(". Available: ") + toolNames()};
}

}  // namespace

std::optional<QJsonValue> Args::any(const QString& key) const {
    // The canonical name wins as soon as it is present, even if its value is null or of the wrong
    // type; the alternatives are not tried then.
    if (object.contains(key)) return object.value(key);
    for (const QString& alt : aliases().value(key))
        if (object.contains(alt)) return object.value(alt);
    return std::nullopt;
}

std::optional<qint64> Args::integer(const QString& key) const {
    const auto v = any(key);
    if (!v) return std::nullopt;
    if (v->isBool()) return v->toBool() ? 1 : 0;
    if (v->isDouble()) {
        const double d = v->toDouble();
        // Converting a double outside the range of qint64 is undefined. The bounds lie just inside
        // that range, and the negated form also refuses NaN.
        if (!(d > -9.2e18 && d < 9.2e18)) return std::nullopt;
        return qint64(d);  // cut toward zero
    }
    if (!v->isString()) return std::nullopt;
    const QString text = v->toString();
    qsizetype at = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) at = 1;
    if (at >= text.size()) return std::nullopt;
    // Checked by hand because `toLongLong` would accept blanks around the number. `-7` passes; `
    // 7`, `1.5` and a sign alone do not.
    for (qsizetype i = at; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Only digits reach this point, so the conversion fails just for a number too large for 64
    // bits.
    if (!ok) return std::nullopt;
    return value;
}

bool Args::boolean(const QString& key) const {
    const auto v = any(key);
    if (!v) return false;
    if (v->isBool()) return v->toBool();
    return v->isString() && v->toString() == u"true";
}

// An empty text counts as present. That is what lets edit_file delete a passage with an empty
// new_string.
QString Args::need(const QString& key) const {
    const auto v = any(key);
    if (v && v->isString()) return v->toString();
    throw ToolFail{QStringLiteral("missing string parameter \"") + key +
                   QStringLiteral("\". Call the tool again with {\"") + key + QStringLiteral("\": \"...\"}.")};
}

QString clean(const QString& path) {
    // The prefixes are removed in a fixed order, each kind once: `././/src/` becomes `src`, but
    // `/./src` becomes `./src`, which `checkPath` then refuses for its `.` segment.
    QString p = path.trimmed();
    while (p.startsWith(QStringLiteral("./"))) p.remove(0, 2);
    while (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
    while (p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p == u"." ? QString() : p;
}

void checkPath(const QString& path) {
    bool bad = false;
    // The split keeps empty parts, so `a//b` yields an empty middle segment, and an empty path
    // yields a single empty one.
    for (const QString& segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == u"." || segment == u"..") bad = true;
        for (const QChar c : segment)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0)) bad = true;
    }
    if (bad)
        throw ToolFail{
            QStringLiteral("Invalid path: use a path relative to the repository root, without empty, \".\" "
                           "or \"..\" segments and without control characters.")};
}

std::optional<QString> label(const QString& name, const QString& args) {
    // Arguments that do not parse are treated as an empty object. The call then has no label, and
    // nothing is thrown, which `run` relies on when it builds its error outcome.
    const Args object{decodeArgs(args).value_or(QJsonObject())};
    QString key = QStringLiteral("path");
    if (name == u"search_files")
        key = QStringLiteral("query");
    else if (name == u"run_command")
        key = QStringLiteral("command");
    else if (name == u"propose_commit")
        key = QStringLiteral("message");
    const auto v = object.any(key);
    if (!v || !v->isString()) return std::nullopt;
    return key == u"path" ? clean(v->toString()) : v->toString();
}

QString readReply(const QString& path, const QString& text, std::optional<qint64> start, std::optional<qint64> end) {
    const QStringList lines = Diff::lines(text);
    const qint64 n = lines.size();
    // A missing start, zero, one and negative numbers all mean the first line.
    const qint64 s = start && *start >= 2 ? *start : 1;
    const qint64 last = end.value_or(n);
    const qint64 e = std::min(last, n);
    // The full range returns the text itself, not its rejoined lines, so its line endings stay as
    // they are.
    if (s == 1 && last >= n)
        return QStringLiteral("File: ") + path + QStringLiteral(" (") + QString::number(n) + QStringLiteral(" lines)\n") +
               text;
    const QString header = QStringLiteral("File: ") + path + QStringLiteral(" (lines ") + QString::number(s) +
                           QLatin1Char('-') + QString::number(e) + QStringLiteral(" of ") + QString::number(n) +
                           QStringLiteral(")\n");
    const QString body = e < s ? QString() : lines.mid(qsizetype(s - 1), qsizetype(e - s + 1)).join(QLatin1Char('\n'));
    return header + body;
}

QString writeReply(const QString& path, const QString& content) {
    return QStringLiteral("Staged ") + path + QStringLiteral(" (") + countLines(content) +
           QStringLiteral(" lines). Not committed yet.");
}

QString editReply(const QString& path, qsizetype count) {
    return QStringLiteral("Edited ") + path + QStringLiteral(": ") + QString::number(count) +
           QStringLiteral(" replacement") + (count == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(". Staged, not committed yet.");
}

QString deleteReply(const QString& path) {
    return QStringLiteral("Deleted ") + path + QStringLiteral(" (staged).");
}

QString proposeReply(const QString& message, qsizetype files) {
    return QStringLiteral("Proposed commit \"") + message + QStringLiteral("\" with ") + QString::number(files) +
           QStringLiteral(" file(s). The user reviews the diff and accepts it.");
}

QString list(const Workspace& ws, const QString& dir, bool recursive) {
    return list(ws.allPaths(), dir, recursive);
}

QString list(const QStringList& paths, const QString& dir, bool recursive) {
    // The root has an empty prefix, which every path starts with.
    const QString prefix = dir.isEmpty() ? QString() : dir + QLatin1Char('/');
    QStringList hits;
    for (const QString& p : paths)
        if (p.startsWith(prefix)) hits.append(p);
    if (hits.isEmpty())
        return dir.isEmpty() ? QStringLiteral("(empty repository)") : QStringLiteral("No such directory: ") + dir;
    if (recursive) {
        // Full paths in the order given, at most 500: 620 hits show 500 and then "120 more".
        QString text = hits.mid(0, 500).join(QLatin1Char('\n'));
        if (hits.size() > 500)
            text += QStringLiteral("\n… ") + QString::number(hits.size() - 500) + QStringLiteral(" more");
        return text;
    }
    QStringList dirs;
    QSet<QString> seen;
    QStringList files;
    for (const QString& h : hits) {
        // Keeps just the next level. Under `src`, the paths `src/a/x`, `src/a/y` and `src/b.txt`
        // give `a/` once and `b.txt`; the set drops the repeats.
        const QString rest = h.mid(prefix.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash >= 0) {
            const QString d = rest.left(slash) + QLatin1Char('/');
            if (!seen.contains(d)) {
                seen.insert(d);
                dirs.append(d);
            }
        } else {
            files.append(rest);
        }
    }
    // Sorted separately so that directories come before files.
    dirs.sort();
    files.sort();
    return (dirs + files).join(QLatin1Char('\n'));
}

std::pair<QString, qsizetype> applyEdit(const QString& text, QString old, QString now, bool all) {
    if (old.isEmpty())
        throw ToolFail{QStringLiteral("old_string must not be empty. Use write_file to create or overwrite a file.")};
    if (old == now) throw ToolFail{QStringLiteral("old_string and new_string are identical; nothing to change.")};
    qsizetype count = occurrences(text, old);
    // A file with CRLF line ends never matches a multi-line old_string written with plain line
    // feeds. This second try runs only after the exact text was not found.
    if (count == 0 && text.contains(QStringLiteral("\r\n"))) {
        auto crlf = [](QString s) {
            // Reducing to line feeds first keeps an existing CRLF from turning into `\r\r\n` in
            // the next step.
            s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
            return s;
        };
        old = crlf(old);
        // The replacement is converted too, so the inserted lines end like the ones around them.
        now = crlf(now);
        count = occurrences(text, old);
    }
    if (count == 0)
        throw ToolFail{
            QStringLiteral("old_string was not found in the file. Read the file again and copy the exact "
                           "text, including indentation.")};
    if (count >= 2 && !all)
        throw ToolFail{QStringLiteral("old_string matches ") + QString::number(count) +
                       QStringLiteral(" places. Include more surrounding lines to make it unique, or set "
                                      "replace_all=true.")};
    // The size is known before anything is built: a file the session could
    // not read back whole is refused here.
    const qint64 bytes = utf8Size(text) + qint64(count) * (utf8Size(now) - utf8Size(old));
    if (bytes > Workspace::kLongestText)
        throw ToolFail{QStringLiteral("The edited file would have ") + QString::number(bytes) +
                       QStringLiteral(" bytes, more than the limit of ") + QString::number(Workspace::kLongestText) +
                       QStringLiteral(" bytes per file. Nothing was changed; replace fewer places or shorten "
                                      "new_string.")};
    // One pass from left to right, each occurrence taken whole.
    QString result;
    // Exactly the final length in UTF-16 units; the difference is negative when the edit shortens
    // the text.
    result.reserve(text.size() + count * (now.size() - old.size()));
    const QStringMatcher matcher(old);
    qsizetype from = 0;
    // Searches the original text with the same steps as `occurrences`, so the replacements equal
    // `count`. Inserted text is never searched again, so replacing `a` with `aa` ends.
    for (qsizetype at = matcher.indexIn(text, 0); at >= 0; at = matcher.indexIn(text, from)) {
        result += QStringView(text).mid(from, at - from);
        result += now;
        from = at + old.size();
    }
    result += QStringView(text).mid(from);
    return {result, count};
}

// Name and arguments are taken by value so that they live in the coroutine across suspensions; the
// workspace is a reference and must outlive the task.
QCoro::Task<Outcome> run(QString name, QString args, Workspace& ws) {
    // An empty argument text stands for a call without arguments, not for broken JSON.
    const auto object = decodeArgs(args.isEmpty() ? QStringLiteral("{}") : args);
    if (!object)
        co_return Outcome{QStringLiteral("Invalid arguments: not a JSON object. Call the tool again with valid JSON."),
                          std::nullopt, std::nullopt, true};
    // A named value: GCC 12 destroys a braced temporary of a co_await twice.
    const Args parsed{*object};
    QString failure;
    try {
        Outcome out = co_await exec(name, parsed, ws);
        if (Graphemes::longer(out.text, kLongestOutput))
            out.text = Graphemes::prefix(out.text, kLongestOutput) + QStringLiteral("\n… (output truncated)");
        co_return out;
    } catch (const ToolFail& fail) {
        failure = fail.text;
    } catch (const GitHubError& e) {
        failure = e.errorDescription();
    } catch (const APIError& e) {
        failure = e.errorDescription();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    // `label` reads the raw arguments again, because a tool that threw never returned an outcome
    // with a label.
    co_return Outcome{QStringLiteral("Error: ") + failure, label(name, args), std::nullopt, true};
}

}  // namespace AgentTools

}  // namespace tavlen
