/*
 * Reads the JSON catalog into the plain lists and maps of Cabinet, and hashes its entries. The
 * helpers turn a missing member into an empty value, so the constructor runs straight through
 * without an error path, and a gap in the catalog shows up as empty text or an empty list.
 * shared() builds the one instance from the resource on first use and hands it out as const. The
 * qHash overloads go with the defaulted comparisons in the header and have to follow them when a
 * member is added or removed.
 */
#include "service/cabinet.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "service/json.h"

namespace tavlen {

// Our overloads below hide the library's for built-in types otherwise.
using ::qHash;

namespace {

// Required text: the member's text, or empty.
QString text(const J& j) {
    return j.str().value_or(QString());
}

// An element without text becomes an empty string instead of being dropped, so the list is as long
// as the array.
QStringList texts(const J& j) {
    QStringList out;
    for (const J& e : j.array()) out.append(text(e));
    return out;
}

// Pairs are two-element arrays; short ones are padded, extra members ignored.
QList<Cabinet::Pair> pairs(const J& j) {
    QList<Cabinet::Pair> out;
    for (const J& e : j.array()) out.append({text(e[0]), text(e[1])});
    return out;
}

// A whole string map, or nothing at all when any value is not a string.
QHash<QString, QString> stringMap(const J& j) {
    QHash<QString, QString> out;
    if (!j.raw || !j.raw->isObject()) return out;
    const QJsonObject object = j.raw->toObject();
    out.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString()) return {};
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

// The leading flag keeps an absent text apart from an empty one, which operator== also treats as
// different.
size_t hashOptText(const std::optional<QString>& s, size_t seed) {
    return s ? qHashMulti(seed, true, *s) : qHashMulti(seed, false);
}

}  // namespace

Cabinet::Cabinet()
    : Cabinet([] {
          QFile file(QStringLiteral(":/resources/catalog.json"));
          return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      }()) {}

Cabinet::Cabinet(const QByteArray& json) {
    J root = J::parse(json);
    // A resource that did not open arrives as empty bytes and ends here too: with an empty object
    // as root, the lookups below find nothing and leave the members empty.
    if (!root.raw || !root.raw->isObject()) root = J(QJsonObject());

    for (const J& c : root["connectors"].array()) {
        const J field = c["field"];
        // The values are matched to Connector's members by position. Many neighbours share a type,
        // so a swapped pair would still compile; keep this order and the header's the same. str()
        // leaves an absent optional member unset, where text() would make it empty.
        connectors.append(Connector{text(c["id"]), text(c["name"]), text(c["icon"]), text(c["category"]),
                                    text(c["desc"]), texts(c["auth"]), c["tokenHelp"].str(), c["tokenUrl"].str(),
                                    c["tokenPlaceholder"].str(), field["key"].str(), field["label"].str(),
                                    field["placeholder"].str()});
    }
    for (const J& s : root["skills"].array())
        skills.append(Skill{text(s["id"]), text(s["name"]), text(s["desc"]), text(s["icon"]), text(s["body"])});
    for (const J& p : root["plugins"].array()) {
        QList<Command> commands;
        for (const J& c : p["commands"].array()) commands.append(Command{text(c["name"]), text(c["desc"])});
        plugins.append(Plugin{text(p["id"]), text(p["name"]), text(p["desc"]), text(p["icon"]), texts(p["skills"]),
                              texts(p["connectors"]), commands});
    }
    // The object's key becomes the guide's key in the hash, so a guide is found by tool id without
    // searching a list.
    for (const auto& [id, g] : root["guides"].object())
        guides.insert(id, Guide{text(g["wire"]), texts(g["steps"]), pairs(g["issues"])});
    common = pairs(root["common"]);
    faqGeneral = pairs(root["faqGeneral"]);
    faqConnect = pairs(root["faqConnect"]);
    // The catalog's "short" is a C++ keyword, hence the member short_.
    for (const J& t : root["tools"].array())
        tools.append(Tool{text(t["id"]), text(t["name"]), text(t["note"]), text(t["short"])});
    for (const J& g : root["toolGroups"].array()) toolGroups.append(ToolGroup{text(g["title"]), texts(g["ids"])});
    ru = stringMap(root["ru"]);
    brands = stringMap(root["brands"]);
}

const Cabinet& Cabinet::shared() {
    static const Cabinet cabinet;  // C++ guarantees a one-time, thread-safe initialisation
    return cabinet;
}

// Covers the same members as operator==, so equal connectors hash alike. Each optional is hashed
// with the seed left by the one before, so the same text in tokenHelp and in tokenUrl counts
// differently.
size_t qHash(const Cabinet::Connector& c, size_t seed) {
    seed = qHashMulti(seed, c.id, c.name, c.icon, c.category, c.desc, c.auth);
    for (const auto* o :
         {&c.tokenHelp, &c.tokenUrl, &c.tokenPlaceholder, &c.fieldKey, &c.fieldLabel, &c.fieldPlaceholder})
        seed = hashOptText(*o, seed);
    return seed;
}
size_t qHash(const Cabinet::Skill& s, size_t seed) {
    return qHashMulti(seed, s.id, s.name, s.desc, s.icon, s.body);
}
size_t qHash(const Cabinet::Command& c, size_t seed) {
    return qHashMulti(seed, c.name, c.desc);
}
size_t qHash(const Cabinet::Plugin& p, size_t seed) {
    seed = qHashMulti(seed, p.id, p.name, p.desc, p.icon, p.skills, p.connectors);
    // Passing the seed along makes the order of the commands count, as it does in the comparison
    // of the lists.
    for (const auto& c : p.commands) seed = qHash(c, seed);
    return qHashMulti(seed, p.commands.size());
}
size_t qHash(const Cabinet::Tool& t, size_t seed) {
    return qHashMulti(seed, t.id, t.name, t.note, t.short_);
}
size_t qHash(const Cabinet::ToolGroup& g, size_t seed) {
    return qHashMulti(seed, g.title, g.ids);
}

}  // namespace tavlen
