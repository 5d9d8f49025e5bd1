/*
 * Answers a PUT to a single extension record by echoing its body with some members rewritten, and
 * returns no value for other requests.
 */
#include "service/demo_extensions.h"

#include <QJsonObject>
#include <QUrl>

namespace tavlen {

std::optional<QJsonValue> demoExtensionWrite(const QString& path, const QString& method,
                                             const std::optional<QJsonValue>& body) {
    static const QString prefix = QStringLiteral("/api/extensions/");
    if (method != QLatin1String("PUT") || !path.startsWith(prefix)) return std::nullopt;
    // For "/api/extensions/a%20b?x=1" this gives "a%20b"; the id is percent-decoded later, after
    // the slash check.
    const QString segment = path.mid(prefix.size()).section(QLatin1Char('?'), 0, 0);
    if (segment.isEmpty() || segment.contains(QLatin1Char('/'))) return std::nullopt;
    QJsonObject r = body && body->isObject() ? body->toObject() : QJsonObject();
    r.remove(QStringLiteral("token"));
    // Set after the body is copied, so the path's id replaces one sent in the body.
    r.insert(QStringLiteral("id"), QUrl::fromPercentEncoding(segment.toUtf8()));
    const bool on = r.value(QStringLiteral("enabled")).toBool();
    r.insert(QStringLiteral("connected"),
             on && r.value(QStringLiteral("kind")).toString() == QLatin1String("connector"));
    return r;
}

}  // namespace tavlen
