/*
 * Builds a finished agent conversation without running an agent. `files` gives the starting texts
 * and `changes` the result; `conversation` passes both through the `AgentTools` and `Diff`
 * functions, so step outputs follow from the data instead of being written out by hand. The steps
 * depend on order: those that read come before the edits, and each edit joins the staged list that
 * the status and commit steps report on. No state is kept between calls, so each function rebuilds
 * its result from the same constants.
 */
#include "engine/demo_agent_run.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "engine/agent_tools.h"
#include "engine/demo_agent.h"
#include "engine/diff.h"

namespace tavlen {

namespace DemoAgentRun {

namespace {

// The edit the run makes to src/greet.ts: its whole function.
const char* kGreetOld =
    "export function greet(name) {\n"
    "  return 'Hi ' + name\n"
    "}";
// Ends at the closing brace without a newline, as the old text does, so the file's final newline
// lies outside the edit.
const char* kGreetNew =
    "export function greet(name: string): string {\n"
    "  const trimmed = name.trim()\n"
    "  if (!trimmed) {\n"
    "    throw new Error('name is empty')\n"
    "  }\n"
    "  return `Привет, ${trimmed}!`\n"
    "}";
// Must agree with the new function: `greet('Анна')` gives 'Привет, Анна!', while two spaces trim
// to an empty string and throw 'name is empty'.
const char* kTest =
    "import { greet } from './greet'\n"
    "\n"
    "test('greets in Russian', () => {\n"
    "  expect(greet('Анна')).toBe('Привет, Анна!')\n"
    "})\n"
    "\n"
    "test('refuses an empty name', () => {\n"
    "  expect(() => greet('  ')).toThrow('name is empty')\n"
    "})\n";
// Not among the `DemoAgent` files. It serves both as the starting text in `files` and as the
// original of the deletion, so the two cannot differ.
const char* kLegacy =
    "// kept for the old server, no longer used\n"
    "module.exports.hello = function (name) {\n"
    "  return 'Hello ' + name\n"
    "}\n";

// The literals contain Cyrillic, so they are decoded as UTF-8; reading them as Latin-1 would
// garble them.
QString text(const char* s) {
    return QString::fromUtf8(s);
}

Message runMessage(const char* id, Message::Role role, const QString& body) {
    Message m;
    m.id = QString::fromUtf8(id);
    m.role = role;
    m.text = body;
    if (role == Message::Role::assistant) m.model = QStringLiteral("claude-sonnet-5-5");
    return m;
}

// One step as the agent's turn records it: the call's arguments, the label
// the tool gives and what the tool answered.
ToolStep runStep(const char* id, const char* name, const QJsonObject& args, const QString& output,
                 std::optional<QString> diff = std::nullopt) {
    ToolStep s;
    s.id = QString::fromUtf8(id);
    s.name = QString::fromUtf8(name);
    // `QJsonObject` keeps its keys sorted, so the edit step's arguments are written as new_string,
    // old_string, path, whatever order the caller lists them in.
    s.args = QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
    s.status = ToolStep::Status::done;
    // The label is made from the name and the serialized arguments, so both must be set before
    // this line.
    s.label = AgentTools::label(s.name, s.args);
    s.output = output;
    s.diff = std::move(diff);
    return s;
}

// Searches a freshly built `files` list, so it gives the text before the run even after changes
// have been staged. An unknown path gives an empty string, the same as an empty file would.
QString branchVersion(const QString& path) {
    for (const auto& [p, body] : files())
        if (p == path) return body;
    return {};
}

QString greetBefore() {
    return branchVersion(QStringLiteral("src/greet.ts"));
}

QString greetAfter() {
    // The edit goes through the agent's own tool function, so the old text must occur in the
    // starting file. The first half of the returned pair is the edited text; `conversation` uses
    // the second half for the step's reply.
    return AgentTools::applyEdit(greetBefore(), text(kGreetOld), text(kGreetNew), false).first;
}

}  // namespace

RepoSel repo() {
    return RepoSel{QStringLiteral("acme-labs"), QStringLiteral("greeter"), QStringLiteral("feat/typed-greet"),
                   QStringLiteral("main")};
}

QList<std::pair<QString, QString>> files() {
    QList<std::pair<QString, QString>> out;
    // These four paths must exist in `DemoAgent::file`, since `value_or` would turn a missing one
    // into an empty file without notice. They are listed in path order, and src/legacy.js, added
    // last, keeps that order.
    for (const char* path : {"README.md", "package.json", "src/greet.ts", "src/index.ts"})
        out.append({QString::fromUtf8(path), DemoAgent::file(QString::fromUtf8(path)).value_or(QString())});
    out.append({QStringLiteral("src/legacy.js"), text(kLegacy)});
    return out;
}

// Each change holds its path, its new content and its original. No original marks a new file and
// no content a deleted one. `conversation` picks the entries by position and dereferences the
// second one's content, so their order matters.
QList<Change> changes() {
    return {
        Change{QStringLiteral("src/greet.ts"), greetAfter(), greetBefore()},
        Change{QStringLiteral("src/greet.test.ts"), text(kTest), std::nullopt},
        Change{QStringLiteral("src/legacy.js"), std::nullopt, text(kLegacy)},
    };
}

Proposal proposal() {
    return Proposal{QStringLiteral("feat: typed Russian greeting that refuses an empty name"),
                    QStringLiteral("greet принимает строку, отсекает пробелы и не здоровается с пустым именем; "
                                   "добавлены тесты, удалён неиспользуемый legacy.js.")};
}

QList<Message> conversation() {
    // What each tool answers on the repository's files, through the tools'
    // own words, step by step as the changes are staged.
    QStringList paths;
    QList<std::pair<QString, QString>> texts = files();
    for (const auto& file : texts) paths.append(file.first);
    const QList<Change> all = changes();
    QList<Change> staged;
    // Records the change and returns its diff in one go, so each editing step adds its own change
    // exactly once.
    auto stage = [&](const Change& c) {
        staged.append(c);
        return Diff::unified(c.original, c.content, c.path);
    };
    const QString greet = QStringLiteral("src/greet.ts"), legacy = QStringLiteral("src/legacy.js");
    const QString test = all[1].path;
    const Proposal proposed = proposal();
    const qsizetype replaced = AgentTools::applyEdit(greetBefore(), text(kGreetOld), text(kGreetNew), false).second;

    Message answer = runMessage(
        "r2", Message::Role::assistant,
        QStringLiteral("Готово. `greet` типизирован, отсекает пробелы и не принимает пустое имя; добавил тесты "
                       "и удалил неиспользуемый `legacy.js`. Посмотрите изменения и нажмите «Принять»."));
    answer.steps.append(runStep("s1", "list_files", {{"path", "src"}}, AgentTools::list(paths, "src", false)));
    answer.steps.append(
        runStep("s2", "read_file", {{"path", greet}}, AgentTools::readReply(greet, branchVersion(greet))));
    answer.steps.append(runStep("s3", "search_files", {{"query", "legacy"}},
                                AgentTools::searchIn(paths, texts, QStringLiteral("legacy"), {}, true, false)));
    answer.steps.append(
        runStep("s4", "read_file", {{"path", legacy}}, AgentTools::readReply(legacy, branchVersion(legacy))));
    answer.steps.append(runStep("s5", "edit_file",
                                {{"path", greet}, {"old_string", text(kGreetOld)}, {"new_string", text(kGreetNew)}},
                                AgentTools::editReply(greet, replaced), stage(all[0])));
    answer.steps.append(runStep("s6", "write_file", {{"path", test}, {"content", *all[1].content}},
                                AgentTools::writeReply(test, *all[1].content), stage(all[1])));
    answer.steps.append(
        runStep("s7", "delete_file", {{"path", legacy}}, AgentTools::deleteReply(legacy), stage(all[2])));
    // Must follow the three `stage` calls: the status is made from the staged list, which grows
    // with each of them. The proposal's reply below likewise gets a count of 3.
    answer.steps.append(runStep("s8", "run_command", {{"command", "git status"}},
                                AgentTools::gitStatus(repo().branch, staged)));
    answer.steps.append(runStep("s9", "propose_commit", {{"message", proposed.message}, {"summary", proposed.summary}},
                                AgentTools::proposeReply(proposed.message, staged.size())));
    return {runMessage("r1", Message::Role::user,
                       QStringLiteral("Сделай greet типизированным, проверь пустое имя и убери legacy.js")),
            answer};
}

}  // namespace DemoAgentRun

}  // namespace tavlen
