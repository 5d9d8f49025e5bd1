/*
 * Derives what the views show from extension records and the built-in catalog: a connector's
 * status, search matches, filtered lists, counts and display names. The functions keep no state of
 * their own; they combine the records passed in with the shared catalog where they need it.
 */
#include "extensions/ext_rules.h"

#include "service/translation.h"

namespace tavlen {

// The first matching case wins: no record, switched off, sign-in needed, not connected, not
// responding, connected. A later state is therefore never reported for a connector that is off.
ConnStatus connStatus(const Cabinet::Connector* def, const std::optional<ExtItem>& it) {
    if (!it) return {QStringLiteral("off"), L("Not connected")};
    if (!it->enabled) return {QStringLiteral("off"), L("Off")};
    // A connector without a catalog entry is taken to need sign-in; one from the catalog does if
    // it lists a method other than "none".
    bool signIn = !def;
    if (def)
        for (const QString& m : def->auth)
            if (m != QLatin1String("none")) signIn = true;
    // When "none" is offered beside other methods, a missing connection alone does not ask for
    // sign-in, but needs_auth still does.
    const bool noneToo = def && def->auth.contains(QStringLiteral("none"));
    if (signIn) {
        if (it->data["needs_auth"].boolean()) return {QStringLiteral("warn"), L("Sign-in needed")};
        if (!it->connected && !noneToo) return {QStringLiteral("warn"), L("Sign-in needed")};
    } else if (!it->connected) {
        return {QStringLiteral("off"), L("Off")};
    }
    // An error counts just while no tools are known; with three tools listed, the status is
    // "Connected" with 3 tools whatever the error field holds.
    if (!it->data["error"].missing() && it->tools.isEmpty()) return {QStringLiteral("warn"), L("Not responding")};
    if (it->tools.isEmpty()) return {QStringLiteral("on"), L("Connected")};
    return {QStringLiteral("on"), L("Connected · {n} tools", {{"n", QString::number(it->tools.size())}})};
}

bool matches(const QString& q, const QStringList& fields) {
    const QString needle = q.trimmed().toLower();
    if (needle.isEmpty()) return true;
    for (const QString& f : fields)
        if (f.toLower().contains(needle)) return true;
    return false;
}

namespace ExtPick {

// The pointer refers to the entry inside the shared catalog, not to a copy, and is null for an
// unknown id.
const Cabinet::Connector* connector(const QString& id) {
    for (const Cabinet::Connector& c : Cabinet::shared().connectors)
        if (c.id == id) return &c;
    return nullptr;
}

QList<ExtItem> customServers(const QMap<QString, ExtItem>& items, const QString& q) {
    QList<ExtItem> out;
    for (const ExtItem& it : items)  // QMap iterates in ascending id order
        if (it.kind == QLatin1String("connector") && !connector(it.id) &&
            matches(q, {it.text(QStringLiteral("name")), it.text(QStringLiteral("url"))}))
            out << it;
    return out;
}

QList<ExtItem> ownSkills(const QMap<QString, ExtItem>& items, const QString& q) {
    QList<ExtItem> out;
    for (const ExtItem& it : items)
        if (it.kind == QLatin1String("skill") && it.data["custom"].boolean() &&
            matches(q, {it.text(QStringLiteral("name")), it.text(QStringLiteral("description"))}))
            out << it;
    return out;
}

int connectedCount(const QMap<QString, ExtItem>& items) {
    int n = 0;
    // The condition adds 1 or 0 to the count.
    for (const ExtItem& it : items) n += it.kind == QLatin1String("connector") && it.enabled && it.connected;
    return n;
}

int skillCount(const QMap<QString, ExtItem>& items) {
    int n = 0;
    for (const ExtItem& it : items) n += it.kind == QLatin1String("skill") && it.enabled;
    return n;
}

int pluginCount(const QMap<QString, ExtItem>& items) {
    int n = 0;
    // Walks the catalog rather than the records, so an enabled record whose id is no catalog
    // plugin is not counted.
    for (const Cabinet::Plugin& p : Cabinet::shared().plugins) {
        const auto it = items.constFind(p.id);
        n += it != items.constEnd() && it->enabled;
    }
    return n;
}

QStringList methods(const Cabinet::Connector& def, const QMap<QString, QStringList>& auth) {
    const auto it = auth.constFind(def.id);
    // An entry in the map wins even when its list is empty; the catalog's methods apply when the
    // id is absent.
    return it != auth.constEnd() ? *it : def.auth;
}

QString skillName(const QString& id) {
    for (const Cabinet::Skill& s : Cabinet::shared().skills)
        if (s.id == id) return s.name;
    // An id the catalog lacks is shown as it stands, so the result is not blank for it.
    return id;
}

QString connectorName(const QString& id) {
    const Cabinet::Connector* c = connector(id);
    return c ? c->name : id;
}

}  // namespace ExtPick

}  // namespace tavlen
