#pragma once
#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoroTask>
#include <functional>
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
// Every body belongs to the account era it was made in (`OpenWrites::era`)
// and goes out only while that era lasts: a leave moves the era on before
// the session serves anyone else, whenever the next account's reply comes.
// Before a sign-out or a change of account lets go of the credentials,
// `finish` sends what waits; before a chat is deleted, `settle` drops its
// waiting body and lets the one under way end, so a save never lands under
// another session, no finished turn is lost, and no late save brings a
// deleted chat back.
class ChatSaver {
public:
    struct Body {
        QString title;
        double created = 0;
        double updated = 0;
        QJsonArray messages;
        // The account era the body was made in.
        quint64 era = 0;
    };

    ~ChatSaver();

    // Queues `body`; one of an era already left is dropped.
    void save(Store* store, const QString& chat, Body body);
    // True while a save of `chat` is under way or waiting.
    bool busy(const QString& chat) const { return chats_.contains(chat); }
    // The chats with a save under way or waiting.
    QStringList chats() const { return chats_.keys(); }
    // The newest body of `chat` not yet known to be stored: the one waiting,
    // else the one under way, else the last one whose save failed for good.
    // The service may still hold an older version, so a chat opened
    // meanwhile is opened from this, never read.
    std::optional<Body> newest(const QString& chat) const;
    // The chat was renamed (with `onlyFrom`, only a body that still has that
    // title): the body waiting carries the new title, and one under way,
    // built before the rename, is followed by one that carries it, so the
    // service ends with the newest title whichever it applies last.
    void retitle(const QString& chat, const QString& to, const std::optional<QString>& onlyFrom = std::nullopt);
    // Told of each body the service took, as it takes it.
    std::function<void(const QString& chat)> stored;
    // Ends when every save under way or waiting has ended, the newest body
    // of each chat sent: run before the credentials go.
    QCoro::Task<void> finish();
    // Drops the waiting save of `chat` and ends when the one under way has
    // ended: a deletion sent afterwards is the service's last word.
    QCoro::Task<void> settle(QString chat);
    // Drops every save not yet sent (the account went without a sign-out).
    void drop();

    // The wait before the one retry of a failed save.
    static constexpr int kRetryDelayMs = 1500;

private:
    struct Queue {
        quint64 generation = 0;
        std::optional<Body> pending;
        // The body under way.
        Body out;
        // Cancelled when nothing more of this queue may go out; it cuts a
        // retry's wait short.
        TaskHandle dropped;
        // Fired once the queue is gone, for `finish` and `settle`.
        TaskHandle ended;
    };
    void run(QPointer<Store> store, QString chat, quint64 generation, Body body);
    // Whether the queue of `chat` made as `generation` still stands.
    bool alive(const QString& chat, quint64 generation) const;
    // Removes the queue of `chat` and tells whoever waits for its end.
    void close(const QString& chat);

    QHash<QString, Queue> chats_;  // chats with a save under way
    // The body of each chat whose last save failed for good, until a save of
    // it lands, it is deleted or the account goes.
    QHash<QString, Body> unsaved_;
    quint64 generations_ = 0;
    // Cleared when the saver goes, so its running saves stop touching it.
    std::shared_ptr<bool> gone_ = std::make_shared<bool>(false);
};

}  // namespace tavlen
