#include "engine/demo_agent.h"

#include <QHash>

namespace tavlen {

namespace DemoAgent {

QStringList treePaths() {
    return {QStringLiteral("README.md"), QStringLiteral("package.json"), QStringLiteral("server/app.js"),
            QStringLiteral("server/github.js"), QStringLiteral("src/store.cpp")};
}

std::optional<QString> file(const QString& path) {
    static const QHash<QString, QString> files{
        {"README.md", "# greeter\n\nA tiny greeting service.\n"},
        {"package.json", "{\n  \"name\": \"greeter\",\n  \"version\": \"1.0.0\",\n  \"main\": \"server/app.js\"\n}\n"},
        {"server/app.js",
         "const { greet } = require('../src/greet')\n\nmodule.exports = (req, res) => res.end(greet(req.query.name))\n"},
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
