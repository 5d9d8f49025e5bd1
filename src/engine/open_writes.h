#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <utility>

#include "service/account_gate.h"

namespace tavlen {

// The writes of the user's choices that have not had their reply yet, in
// the whole program: quitting waits for them and names those still out.
// A write is counted from the choice, while it waits behind an earlier one
// too, until its reply has been taken.
class OpenWrites : public QObject {
    Q_OBJECT
public:
    static OpenWrites& instance();

    // One write counted while it lives. `item` is what the write changes
    // (writes of one item are named once, by the newest); `what` names it
    // for the user, already translated (empty: "other changes").
    class Hold {
    public:
        Hold() = default;
        Hold(const void* item, QString what);
        Hold(Hold&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { release(); }

    private:
        void release();
        quint64 id_ = 0;
    };

    int count() const { return int(open_.size()); }
    // One account's time, from signing in (or a key chosen) to leaving it.
    // Leaving ends the era (`drop`): the writes taken in it are never sent
    // once they come to their turn (the user left the account without them,
    // and another account's key must not carry them); one already out ends
    // at the service as it ends, but its reply is taken by no one: it files
    // nothing, shows nothing and tells nothing. The lines and queues of the
    // writes forget what they held of the account, and its writes no longer
    // count as open. A read asked in an ended era files nothing either.
    // The era is the client's (`AccountGate`): a request is sent only in the
    // era it was built in, and while the gate is closed between two
    // accounts no era is current.
    quint64 era() const { return AccountGate::era(); }
    bool current(quint64 era) const { return era == AccountGate::era() && !AccountGate::closed(); }
    void drop();
    // What the open writes change, each item once, in the order of its first
    // open write.
    QStringList what() const;

Q_SIGNALS:
    // The last open write has ended (told from the event loop). It can come
    // twice in one turn of the loop (a leave and a hold of the account left
    // ending together): a wait for it is a one-shot (`nextSignal`).
    void drained();

private:
    struct Entry {
        quint64 id;
        const void* item;
        QString what;
    };
    QList<Entry> open_;
    quint64 next_ = 0;
};

}  // namespace tavlen
