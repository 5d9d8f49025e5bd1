#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>

#include "engine/write_line.h"
#include "state/store.h"

namespace tavlen {

// The deletion of the account signed in, the one place that asks the
// service for it. A deletion that succeeds is told and signs out; one that
// fails is told, and a later one may be asked for. It lives as long as the
// store, so a deletion asked for ends here even when the page goes, and
// leaving or quitting waits for it as for any write of the user's.
//
// The deletion is a write made under the account's era: left before its
// reply, it files nothing and tells nothing, and the next account is not
// signed out for it.
class DeletionRecord : public QObject {
    Q_OBJECT
public:
    explicit DeletionRecord(Store& store);

    // A deletion is under way, or has succeeded and the sign-out follows; a
    // second one starts nothing meanwhile.
    bool busy() const { return busy_; }

    // Deletes the account; nothing while `busy`.
    void remove();
    // The account is left: a deletion still out is let go, and the next
    // account may ask for its own.
    void forget();

Q_SIGNALS:
    // `busy` changed, or the reply of a deletion left with its account was
    // taken (and told nothing).
    void busyChanged();

private:
    QCoro::Task<void> run(quint64 action);
    void setBusy(bool v);

    Store& store_;
    WriteLine<bool> writes_;
    bool busy_ = false;
    // Counts the deletions, so one left with its account ends no newer one.
    quint64 action_ = 0;
};

}  // namespace tavlen
