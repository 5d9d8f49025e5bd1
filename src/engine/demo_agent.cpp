/*
 * Answers repository queries from data built into the program: repositories lead to branches, and
 * tree paths lead to file texts. Only the update times depend on the moment of the call; the rest
 * is fixed. The demonstration run takes most of its starting files from `file`, so changing a text
 * here also changes that run's edits, diffs and replies.
 */
#include "engine/demo_agent.h"

#include <QDateTime>
#include <QHash>

#include "engine/demo_data.h"
#include "service/clock.h"

namespace tavlen {

namespace DemoAgent {

QList<RepoItem> repositories() {
    const QDateTime now = Clock::now();
    // Ages count back from the current clock, so they stay the same whenever the demonstration
    // runs: `at(26)` is 93600 seconds ago. The entries below are ordered by hand, from 2 hours to
    // 288; nothing sorts them.
    const auto at = [&](qint64 hoursAgo) { return now.addSecs(-3600 * hoursAgo).toString(Qt::ISODate); };
    const QString org = DemoData::agentOwner(), me = DemoData::agentLogin();
    return {
        {101, org, DemoData::agentRepoName(), false, QStringLiteral("main"), QStringLiteral("A tiny greeting service."),
         at(2), true},
        {102, org, QStringLiteral("billing-api"), true, QStringLiteral("main"),
         QStringLiteral("Счета, оплаты и возвраты"), at(26), true},
        {103, me, QStringLiteral("dotfiles"), true, QStringLiteral("master"),
         QStringLiteral("Настройки терминала и редактора"), at(24 * 4), true},
        {104, org, QStringLiteral("design-tokens"), false, QStringLiteral("main"), QString(), at(24 * 12), false},
    };
}

QList<BranchItem> branches(const RepoItem& repo) {
    // Pads the number to 40 hex digits with leading zeros, the length of a Git SHA-1: `sha(4)` is
    // 33 zeros and then 5e3a9c4.
    const auto sha = [](int n) { return QStringLiteral("%1").arg(0x5e3a9c0 + n, 40, 16, QLatin1Char('0')); };
    QList<BranchItem> out{{repo.defaultBranch, sha(0)}};
    if (repo.name == DemoData::agentRepoName())
        out << BranchItem{QStringLiteral("feat/typed-greet"), sha(1)}
            << BranchItem{QStringLiteral("fix/empty-name"), sha(2)}
            << BranchItem{QStringLiteral("docs/readme"), sha(3)};
    else
        out << BranchItem{QStringLiteral("dev"), sha(4)};
    return out;
}

QStringList treePaths() {
    return {QStringLiteral("README.md"), QStringLiteral("package.json"), QStringLiteral("server/app.js"),
            QStringLiteral("server/github.js"), QStringLiteral("src/store.cpp")};
}

std::optional<QString> file(const QString& path) {
    // Built once, on the first call. Keys match exactly, including case. The run's edit looks for
    // the body of src/greet.ts verbatim, so the two texts must change together.
    static const QHash<QString, QString> files{
        {"README.md", "# greeter\n\nA tiny greeting service.\n"},
        {"package.json", "{\n  \"name\": \"greeter\",\n  \"version\": \"1.0.0\",\n  \"main\": \"server/app.js\"\n}\n"},
        {"server/app.js",
         "const { greet } = require('../src/greet')\n\nmodule.exports = (req, res) => "
         "res.end(greet(req.query.name))\n"},
        {"server/github.js", "module.exports = { owner: 'acme-labs', repo: 'greeter' }\n"},
        {"src/store.cpp", "// state of the demo\nint counter = 0;\n"},
        {"src/greet.ts", "export function greet(name) {\n  return 'Hi ' + name\n}\n"},
        {"src/index.ts", "export { greet } from './greet'\n"},
    };
    const auto it = files.constFind(path);
    if (it == files.constEnd()) return std::nullopt;
    return *it;
}

}  // namespace DemoAgent

}  // namespace tavlen
