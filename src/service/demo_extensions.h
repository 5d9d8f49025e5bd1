#pragma once
#include <QJsonValue>
#include <QString>
#include <optional>

namespace tavlen {

// What demo mode's service makes of a write to one extension record: a PUT
// comes back as the stored record (the id from the path, the members sent,
// a connector connected while it is on), so the Extensions page can be
// tried without a network. None for any other request.
std::optional<QJsonValue> demoExtensionWrite(const QString& path, const QString& method,
                                             const std::optional<QJsonValue>& body);

}  // namespace tavlen
