#include "engine/demo_agent_run.h"

#include "engine/diff.h"

namespace tavlen {

namespace DemoAgentRun {

namespace {

const char* kGreetBefore =
    "export function greet(name) {\n"
    "  return 'Hi ' + name\n"
    "}\n";
const char* kGreetAfter =
    "export function greet(name: string): string {\n"
    "  const trimmed = name.trim()\n"
    "  if (!trimmed) {\n"
    "    throw new Error('name is empty')\n"
    "  }\n"
    "  return `Привет, ${trimmed}!`\n"
    "}\n";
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
const char* kLegacy =
    "// kept for the old server, no longer used\n"
    "module.exports.hello = function (name) {\n"
    "  return 'Hello ' + name\n"
    "}\n";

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

ToolStep runStep(const char* id, const char* name, const QString& label, const QString& output,
                 std::optional<QString> diff = std::nullopt) {
    ToolStep s;
    s.id = QString::fromUtf8(id);
    s.name = QString::fromUtf8(name);
    s.args = QStringLiteral("{}");
    s.status = ToolStep::Status::done;
    s.label = label;
    s.output = output;
    s.diff = std::move(diff);
    return s;
}

}  // namespace

RepoSel repo() {
    return RepoSel{QStringLiteral("acme-labs"), QStringLiteral("greeter"), QStringLiteral("feat/typed-greet"),
                   QStringLiteral("main")};
}

QList<Change> changes() {
    return {
        Change{QStringLiteral("src/greet.ts"), text(kGreetAfter), text(kGreetBefore)},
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
    const QList<Change> staged = changes();
    auto diffOf = [](const Change& c) { return Diff::unified(c.original, c.content, c.path); };
    Message answer = runMessage(
        "r2", Message::Role::assistant,
        QStringLiteral("Готово. `greet` типизирован, отсекает пробелы и не принимает пустое имя; добавил тесты "
                       "и удалил неиспользуемый `legacy.js`. Посмотрите изменения и нажмите «Принять»."));
    answer.steps = {
        runStep("s1", "list_files", QStringLiteral("src"), QStringLiteral("src/greet.ts\nsrc/index.ts\nsrc/legacy.js")),
        runStep("s2", "read_file", QStringLiteral("src/greet.ts"),
                QStringLiteral("File: src/greet.ts (3 lines)\n1: export function greet(name) {\n2:   return 'Hi ' "
                               "+ name\n3: }")),
        runStep("s3", "search_files", QStringLiteral("legacy"),
                QStringLiteral("src/legacy.js:1: // kept for the old server, no longer used")),
        runStep("s4", "read_file", QStringLiteral("src/legacy.js"), QStringLiteral("File: src/legacy.js (4 lines)")),
        runStep("s5", "edit_file", QStringLiteral("src/greet.ts"), QStringLiteral("Edited src/greet.ts"),
                diffOf(staged[0])),
        runStep("s6", "write_file", QStringLiteral("src/greet.test.ts"), QStringLiteral("Wrote src/greet.test.ts"),
                diffOf(staged[1])),
        runStep("s7", "delete_file", QStringLiteral("src/legacy.js"), QStringLiteral("Deleted src/legacy.js"),
                diffOf(staged[2])),
        runStep("s8", "run_command", QStringLiteral("git status"),
                QStringLiteral("On branch feat/typed-greet\nChanges staged for review:\n  modified:   src/greet.ts\n"
                               "  new file:   src/greet.test.ts\n  deleted:    src/legacy.js")),
        runStep("s9", "propose_commit", proposal().message, QStringLiteral("Proposed")),
    };
    return {runMessage("r1", Message::Role::user,
                       QStringLiteral("Сделай greet типизированным, проверь пустое имя и убери legacy.js")),
            answer};
}

}  // namespace DemoAgentRun

}  // namespace tavlen
