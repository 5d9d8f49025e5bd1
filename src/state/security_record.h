#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

#include "engine/write_line.h"
#include "service/json.h"
#include "state/store.h"

namespace tavlen {

// The account's security report (its sign-in profile, the browser sessions
// signed in, the last sign-ins) as the window shows it, and the one place
// that reads it and writes the sessions: ending one, or every one but this
// device's. After a session write that succeeds the report is read again.
// It lives as long as the store, so a write ends here even when the page
// goes.
//
// The session writes take turns in one line, under the account's era: left
// before its reply, a write files nothing and tells nothing. A report read
// while one was on its way, or before one was made, may list the sessions
// as they were before it: the sessions shown stay, the rest of the report
// is the read's, and the report is read again once the write has ended. A
// read that fails, does not parse or is of another shape (a part of another
// kind: sessions that are no list, a session that is no object) is told as
// a failure with a retry; the report read before stays until a later read
// comes in.
class SecurityRecord : public QObject {
    Q_OBJECT
public:
    explicit SecurityRecord(Store& store);

    // The whole reply of "/api/account/security"; none until one came in,
    // and none while the account has no report.
    const std::optional<J>& report() const;
    // The last read failed; cleared by the next one that comes in.
    bool failed() const { return failed_ && !absent(); }
    // The account signed in has no sign-in profile (it signed in with a
    // key): there is no report to read.
    bool absent() const;
    bool loading() const { return loading_; }
    // A session write, and the read after it, is under way; a second one
    // starts nothing meanwhile.
    bool busy() const { return acting_; }

    // Reads the report of the account signed in; a newer read makes an
    // older one stale.
    QCoro::Task<void> load();
    // Ends the session `id` (as the report gives it).
    void endSession(const QString& id);
    // Ends every session but this device's.
    void endOthers();
    // The account is left: nothing of it is shown any more. `keyOnly`: only
    // the key changes, and the report of the same profile stays shown until
    // it is read again; a write and a read still out are let go all the same.
    void forget(bool keyOnly = false);

Q_SIGNALS:
    // The report, its failure or its absence changed.
    void changed();
    // `busy` changed.
    void busyChanged();

private:
    using Writes = WriteLine<bool>;
    void begin(QString path, QString done);
    QCoro::Task<void> run(QString path, QString done, quint64 action);
    void ended(quint64 action);

    Store& store_;
    Writes writes_;
    std::optional<J> report_;
    bool failed_ = false;
    // What `absent` said when last told.
    bool absentTold_ = false;
    bool loading_ = false;
    bool acting_ = false;
    // Counts the writes, so one left with its account ends no newer one.
    quint64 action_ = 0;
    // A read came while a write was out and kept the sessions shown: the
    // report is read again when the write ends.
    bool readKept_ = false;
    quint64 generation_ = 0;
};

}  // namespace tavlen
