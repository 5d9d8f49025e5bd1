#pragma once
#include <QByteArray>
#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

namespace tavlen {

// Our overloads below hide the library's for built-in types otherwise.
using ::qHash;

// A chat of the user's chats list, identified by its `id`. Times are
// milliseconds since 1970-01-01 UTC.
struct ChatMeta {
    QString id;
    QString title;
    std::optional<double> createdAt;
    std::optional<double> updatedAt;

    bool operator==(const ChatMeta&) const = default;

    // A chat's title as the window draws it and reads it to a screen
    // reader: the words of whoever wrote it (the service, a model, the
    // user), with nothing in them that steers how they are drawn, on one
    // line (`OutsideWords::shown`). What is stored and sent stays as it came.
    static QString shownTitle(const QString& title);

    // Strict decoding: `id` and `title` are required strings.
    static ChatMeta decode(const QJsonValue& value);
    // The reply of GET "/api/chats": an object whose required "items" array
    // holds the chats; one bad element fails the whole list.
    static QList<ChatMeta> decodeList(const QByteArray& body);
};

size_t qHash(const ChatMeta& c, size_t seed = 0);

}  // namespace tavlen
