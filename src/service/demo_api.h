#pragma once
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "service/clock.h"

namespace tavlen {

// Answers the general JSON call in demo mode (TAVLEN_DEMO=1) from built-in
// data, with the shapes of the service's real replies and numbers made
// afresh relative to the current time. Keeps no state and never fails.
class DemoAPI {
public:
    DemoAPI() = delete;

    // The reply for a service path (query included), an HTTP method and a body
    // (ignored). Any method but "GET" succeeds with {"ok": true, "items": []};
    // a GET of an unknown path gives {}. `now` is the current moment unless a
    // test fixes it.
    static QJsonValue answer(const QString& path, const QString& method, const std::optional<QJsonValue>& body = {},
                             const QDateTime& now = Clock::now());

    // The model ids of the demo request rows, in row order of the formula.
    static const QStringList& models();

private:
    static QJsonObject usage(int days, const QDateTime& now);
    static QJsonArray recent(int n, const QDateTime& now);
    static std::optional<QString> query(const QString& path, const QString& name);
    static QJsonObject it(const QString& id, const QString& kind, bool enabled, std::optional<bool> connected,
                          int tools);
};

}  // namespace tavlen
