#pragma once
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

namespace tavlen {

class Store;

// Writes whole chats to the service, one request per chat at a time: while a
// chat's save is under way only its newest body waits, and it goes out when
// the running one ends, so an older version can never land after a newer
// one. A failed save is tried once more; when that fails too the user is told.
// After each save, successful or not, the balance the turn spent is re-read.
class ChatSaver {
public:
    struct Body {
        QString title;
        double created = 0;
        double updated = 0;
        QList<QJsonObject> messages;
    };

    void save(Store* store, const QString& chat, Body body);
    // True while a save of `chat` is under way or waiting.
    bool busy(const QString& chat) const { return chats_.contains(chat); }

private:
    struct Queue {
        std::optional<Body> pending;
    };
    void run(QPointer<Store> store, QString chat, Body body);

    QHash<QString, Queue> chats_;  // chats with a save under way
};

}  // namespace tavlen
