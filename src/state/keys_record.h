#pragma once
#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "engine/write_line.h"
#include "service/json.h"
#include "state/store.h"

namespace tavlen {

// The keys linked to the account as the window shows them, and the one
// place that reads and writes them: choosing the key in use, linking one,
// unlinking one and re-issuing one. Each action that succeeds restarts the
// store, so the whole window follows the key that pays now (a re-issue once
// its new key is put away). It lives as long as the store, so an action ends
// here even when the card goes.
//
// Every action is a write of the list (one at a time), taken under the
// account's era: left before its reply, the reply files nothing, tells
// nothing and restarts nothing. A read asked while an action was on its
// way, or before one was made, may list the keys as they were before it:
// the list shown stays, and the restart the action ends with reads it
// again. A read that fails or does not parse files nothing and is told as a
// failure with a retry.
class KeysRecord : public QObject {
    Q_OBJECT
public:
    explicit KeysRecord(Store& store);

    // None until a list came in.
    const std::optional<QList<J>>& keys() const { return keys_; }
    // Counts the lists filed, so a card builds its rows again only for a new one.
    quint64 listVersion() const { return listVersion_; }
    // The last read failed; cleared by the next one that comes in.
    bool failed() const { return failed_; }
    bool loading() const { return loading_; }
    // An action is under way; a second one starts nothing meanwhile.
    bool busy() const { return acting_; }
    // The key a re-issue handed out, until it is put away.
    const std::optional<QString>& fresh() const { return fresh_; }

    // Reads the list; a newer read makes an older one stale.
    QCoro::Task<void> load();
    // Makes the key of `userId` the one in use, once the chats' saves and
    // the choices' writes made under the key in use have reached the service.
    void select(qint64 userId);
    // Links the key `text` (already trimmed); `linked` tells its success.
    void link(const QString& text);
    void unlink(qint64 userId);
    // Re-issues the key of `userId`; `reissued` tells the new key is in
    // `fresh`, to be shown once and then put away.
    void reissue(qint64 userId);
    // The re-issued key was shown and put away: the window follows it.
    void putAway();
    // The account is left: nothing of it is shown any more. `keyOnly`: only
    // the key changes (this record's own choice of one), the list and the
    // choice under way stay what the card shows until the restart.
    void forget(bool keyOnly = false);

Q_SIGNALS:
    void changed();
    void linked();
    void reissued();

private:
    enum class Kind { select, link, unlink, reissue };
    using Writes = WriteLine<bool>;
    void begin(Kind kind, qint64 userId, QString text);
    QCoro::Task<void> run(Kind kind, qint64 userId, QString text);
    QCoro::Task<void> restart(Store::Under under);
    // Lets the list and the action go and follows the window `start` builds
    // anew, then reads the list if no card asked for it meanwhile.
    QCoro::Task<void> follow(std::function<QCoro::Task<void>()> start);
    // The key of `userId` made the one in use: the account changes from
    // the tap to the next account's page (`Store::changing`).
    QCoro::Task<void> choose(qint64 userId);
    // The action under way ended, or was left with its account.
    void ended(quint64 action);

    Store& store_;
    Writes writes_;
    std::optional<QList<J>> keys_;
    quint64 listVersion_ = 0;
    bool failed_ = false;
    bool loading_ = false;
    bool acting_ = false;
    // Counts the actions, so one left with its account ends no newer one.
    quint64 action_ = 0;
    // The store's change of account the key's choice began.
    quint64 change_ = 0;
    // A read came while an action was out and was not filed: the list is
    // read again when the action ends.
    bool readDropped_ = false;
    quint64 generation_ = 0;
    std::optional<QString> fresh_;
    // The era and key the re-issue was answered under.
    Store::Under freshUnder_;
};

}  // namespace tavlen
