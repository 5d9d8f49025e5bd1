#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "model/ext_item.h"
#include "service/cabinet.h"

namespace tavlen {

// A connector's connection status: the tone of its dot ("on", "off",
// "warn") and its translated text.
struct ConnStatus {
    QString tone;
    QString text;
    bool operator==(const ConnStatus&) const = default;
};

// The status that a connector's card and sheet show, from its catalog entry
// (none for a custom MCP server) and its record (none when the account has none).
ConnStatus connStatus(const Cabinet::Connector* def, const std::optional<ExtItem>& it);

// The page's one search test: true for a blank query, else when a field,
// lower-cased, holds the trimmed and lower-cased query.
bool matches(const QString& q, const QStringList& fields);

// Records picked out of the store for the views.
namespace ExtPick {
// Connectors that the catalog does not describe, ascending by id, that match `q`
// by their data "name" and "url".
QList<ExtItem> customServers(const QMap<QString, ExtItem>& items, const QString& q);
// Skills marked custom, ascending by id, that match `q` by data "name" and "description".
QList<ExtItem> ownSkills(const QMap<QString, ExtItem>& items, const QString& q);
// The counts on the page's tabs: connected connectors, enabled skills, enabled catalog plugins.
int connectedCount(const QMap<QString, ExtItem>& items);
int skillCount(const QMap<QString, ExtItem>& items);
int pluginCount(const QMap<QString, ExtItem>& items);
// The catalog connector with this id, or none.
const Cabinet::Connector* connector(const QString& id);
// Sign-in methods of a catalog connector: the service's list when it sent one, else the catalog's.
QStringList methods(const Cabinet::Connector& def, const QMap<QString, QStringList>& auth);
// A skill or connector of a plugin, shown by its catalog name, else by its id.
QString skillName(const QString& id);
QString connectorName(const QString& id);
}  // namespace ExtPick

}  // namespace tavlen
