#pragma once
#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <optional>

#include "engine/cancel_flag.h"

namespace tavlen {

class Store;

// Writes whole chats to the service, one request per chat at a time: while a
// chat's save is under way only its newest body waits, and it goes out when
// the running one ends, so an older version can never land after a newer
// one. A save that failed for a reason worth retrying is tried once more
// after a short wait; when it fails for good the user is told. After each
// save, successful or not, the balance the turn spent is re-read.
//
// Every body belongs to the account it was made under: it goes out only
// while that account is still the store's, and a change of account or the
// deletion of its chat drops it, so a save never lands under another
// session or brings a deleted chat back.
class ChatSaver {
public:
    struct Body {
        QString title;
        double created = 0;
        double updated = 0;
        QJsonArray messages;
        // The account scope the body was made under.
        std::optional<QString> scope;
    };

    ~ChatSaver();

    void save(Store* store, const QString& chat, Body body);
    // True while a save of `chat` is under way or waiting.
    bool busy(const QString& chat) const { return chats_.contains(chat); }
    // Drops every save not yet sent (a change of account).
    void drop();
    // Drops the saves of `chat` not yet sent (the chat is being deleted).
    void drop(const QString& chat);

    // The wait before the one retry of a failed save.
    static constexpr int kRetryDelayMs = 1500;

private:
    struct Queue {
        quint64 generation = 0;
        std::optional<Body> pending;
        // Cut short when the queue is dropped, so a retry's wait ends at once.
        TaskHandle dropped;
    };
    void run(QPointer<Store> store, QString chat, quint64 generation, Body body);
    // Whether the queue of `chat` made as `generation` still stands.
    bool alive(const QString& chat, quint64 generation) const;

    QHash<QString, Queue> chats_;  // chats with a save under way
    quint64 generations_ = 0;
    // Cleared when the saver goes, so its running saves stop touching it.
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

}  // namespace tavlen
