/*
 * Registers handlers on the ServiceDouble that answer extension requests from the in-memory
 * `records`. They capture `this`, so the object has to live as long as requests can arrive. Each
 * handler reads the public members when a request comes in, so a test may change them after
 * construction.
 */
#include "support/extensions_double.h"

#include <QUrl>

#include "service/cabinet.h"

namespace {

Answer failure() {
    return Answer::json(500, QByteArray(R"({"error":"boom","message":"Сервис недоступен"})"));
}

bool catalogSkill(const QString& id) {
    for (const auto& s : tavlen::Cabinet::shared().skills)
        if (s.id == id) return true;
    return false;
}

}  // namespace

ExtensionsDouble::ExtensionsDouble(ServiceDouble& svc) : svc_(svc) {
    svc_.on("GET", "/api/extensions", [this](const RecordedRequest&) {
        if (failing.contains("GET")) return failure();
        QJsonArray items;
        for (const QJsonObject& r : records) items.append(r);
        return Answer::json(200, QJsonObject{{"items", items}, {"catalog", catalog}});
    });
    svc_.onPrefix("PUT", "/api/extensions/", [this](const RecordedRequest& req) {
        const QString id = idOf(req.path);
        // Checked before anything is stored, so a failed PUT leaves both the record and the token
        // as they were.
        if (failing.contains("PUT " + id)) return failure();
        const QJsonObject body = req.json();
        QJsonObject r = records.value(id, QJsonObject{{"id", id}, {"enabled", false}, {"connected", false}});
        // The token goes to `tokens` alone, so neither this reply nor the list carries it.
        for (auto it = body.begin(); it != body.end(); ++it)
            if (it.key() != "token") r.insert(it.key(), it.value());
        if (body.contains("token")) tokens[id] = body["token"].toString();
        // The kind is read from the merged record, so a PUT that omits it still counts as a skill.
        if (r["kind"].toString() == "skill" && !catalogSkill(id)) {
            QJsonObject data = r["data"].toObject();
            data.insert("custom", true);
            r.insert("data", data);
        }
        // Runs before the store, so what it adds is both kept and sent back.
        if (r["kind"].toString() == "connector" && onConnector) onConnector(r);
        records[id] = r;
        return Answer::json(200, r);
    });
    svc_.onPrefix("DELETE", "/api/extensions/", [this](const RecordedRequest& req) {
        const QString id = idOf(req.path);
        if (failing.contains("DELETE " + id)) return failure();
        records.remove(id);
        return Answer::json(200, QByteArray("{}"));
    });
    svc_.onPrefix("POST", "/api/extensions/", [this](const RecordedRequest& req) {
        const QString id = idOf(req.path);
        if (req.pathOnly().endsWith("/oauth/finish")) {
            // Without the check, operator[] would create a record for an unknown id.
            if (records.contains(id)) records[id].insert("connected", true);
            return Answer::json(200, QByteArray(R"({"connected":true})"));
        }
        if (failing.contains("POST " + id)) return failure();
        return Answer::json(200, QByteArray("{}"));
    });
    svc_.onPrefix("GET", "/api/extensions/", [](const RecordedRequest&) {
        return Answer::json(200, QByteArray(R"({"url":"https://signin.example/authorize"})"));
    });
}

// Cuts the query and any subpath before decoding, so an encoded slash stays in the id:
// "/api/extensions/a%2Fb/oauth/finish?x=1" gives "a/b".
QString ExtensionsDouble::idOf(const QByteArray& path) {
    QByteArray rest = path.mid(QByteArray("/api/extensions/").size());
    if (const qsizetype q = rest.indexOf('?'); q >= 0) rest.truncate(q);
    if (const qsizetype s = rest.indexOf('/'); s >= 0) rest.truncate(s);
    return QUrl::fromPercentEncoding(rest);
}
