#pragma once
// The service's extension endpoints, played on a ServiceDouble: the records
// live in memory, a PUT merges into the stored record as the service does
// (members absent from the PUT keep their values), a skill stored under an id
// that the built-in catalog does not know is marked custom, and the sign-in
// of an extension answers with a page and accepts the finish.
//
//   ExtensionsDouble ext(svc);
//   ext.records["github"] = QJsonObject{{"id", "github"}, {"kind", "connector"}, ...};
//   ext.failing << "PUT tests";          // that request answers 500
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>

#include "support/service_double.h"

class ExtensionsDouble {
public:
    explicit ExtensionsDouble(ServiceDouble& svc);

    // The stored records by id.
    QMap<QString, QJsonObject> records;
    // The "catalog" member of the list reply: sign-in methods per connector id.
    QJsonObject catalog;
    // Requests that fail with 500, written as "METHOD id" ("GET" for the list,
    // "POST id" for a refresh).
    QSet<QString> failing;
    // Members the service adds to a connector it stores (tools, connected, data).
    std::function<void(QJsonObject& record)> onConnector;
    // The last token a PUT carried, per id.
    QMap<QString, QString> tokens;

    // The id in a record path ("/api/extensions/<id>/…"), decoded.
    static QString idOf(const QByteArray& path);

private:
    ServiceDouble& svc_;
};
