#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace tavlen {

// Our overloads below hide the library's for built-in types otherwise.
using ::qHash;

// The built-in catalog: what the program offers without asking the service
// (connectors, skills, plugins, coding tools and their guides, FAQ lists,
// brand logos) and the English-to-Russian table behind L and LN.
// Read once from ":/resources/catalog.json"; immutable afterwards, so any
// thread may read it. A catalog that does not parse reads as empty.
struct Cabinet {
    using Pair = std::pair<QString, QString>;

    struct Connector {
        QString id, name, icon, category, desc;
        QStringList auth;  // "oauth", "token", "none"
        std::optional<QString> tokenHelp, tokenUrl, tokenPlaceholder;
        // One extra input besides the token (the catalog's "field" object).
        std::optional<QString> fieldKey, fieldLabel, fieldPlaceholder;
        bool operator==(const Connector&) const = default;
    };
    struct Skill {
        QString id, name, desc, icon;
        QString body;  // the skill's instructions, Markdown
        bool operator==(const Skill&) const = default;
    };
    struct Command {
        QString name;  // without the slash
        QString desc;
        bool operator==(const Command&) const = default;
    };
    struct Plugin {
        QString id, name, desc, icon;
        QStringList skills, connectors;  // ids
        QList<Command> commands;
        bool operator==(const Plugin&) const = default;
    };
    struct Tool {
        QString id, name, note;
        QString short_;  // the one-line caption ("short" in the catalog)
        bool operator==(const Tool&) const = default;
    };
    struct ToolGroup {
        QString title;
        QStringList ids;
        bool operator==(const ToolGroup&) const = default;
    };
    struct Guide {
        QString wire;  // "anthropic", "openai" or "none"
        QStringList steps;
        QList<Pair> issues;  // (problem, remedy)
    };

    QList<Connector> connectors;
    QList<Skill> skills;
    QList<Plugin> plugins;
    QHash<QString, Guide> guides;  // by tool id
    QList<Pair> common, faqGeneral, faqConnect;
    QList<Tool> tools;
    QList<ToolGroup> toolGroups;
    QHash<QString, QString> ru;      // English key to Russian text
    QHash<QString, QString> brands;  // connector id to SVG path data (24 by 24)

    // The one catalog, parsed on first access (thread-safe) and never rebuilt.
    static const Cabinet& shared();
    // Parses the built-in resource.
    Cabinet();
    // Parses the given JSON text; anything unreadable gives empty members.
    explicit Cabinet(const QByteArray& json);
};

size_t qHash(const Cabinet::Connector& c, size_t seed = 0);
size_t qHash(const Cabinet::Skill& s, size_t seed = 0);
size_t qHash(const Cabinet::Command& c, size_t seed = 0);
size_t qHash(const Cabinet::Plugin& p, size_t seed = 0);
size_t qHash(const Cabinet::Tool& t, size_t seed = 0);
size_t qHash(const Cabinet::ToolGroup& g, size_t seed = 0);

}  // namespace tavlen
