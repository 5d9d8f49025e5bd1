#pragma once
#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "engine/write_line.h"
#include "service/json.h"

namespace tavlen {

class Store;

// What the service remembers about the user (its text and the switch for
// automatic memory) as the window shows it, and the one place that reads
// and writes it. It lives as long as the store, so a change made on a card
// goes out and is told even when the card goes, and a card built later
// shows how it ended.
//
// The text and the switch are one record on the service: their writes take
// turns, and only the newest shows its reply, which carries both; when it
// fails, the record the service last gave comes back. A read asked while a
// write was out, or before one was made, may bring the record as it was
// before: what the writes decided stands. A read that fails or does not
// parse files nothing and is told as a failure with a retry.
class MemoryRecord : public QObject {
    Q_OBJECT
public:
    explicit MemoryRecord(Store& store);

    // How a read or a write ended for the card that asked: `left` when the
    // account was left before its reply, `stale` when a newer read was
    // asked meanwhile (that one tells); nothing of either was filed or told.
    enum class Outcome { left, stale, done, failed };

    // The record as the reads and writes decided: the user's newest change
    // while it is out, then what the newest reply held. None until a read
    // came in.
    const std::optional<J>& shown() const { return shown_; }
    bool loading() const { return loading_; }
    // The last read failed; cleared by the next one that comes in.
    bool failed() const { return failed_; }
    // A write of the record has not ended yet.
    bool writing() const;

    // Reads the record of the account signed in; a newer read makes an
    // older one stale.
    QCoro::Task<Outcome> load();
    // Stores the text; tells how it ended in a notice. `from` is the view
    // that made the change: it shows it already.
    QCoro::Task<Outcome> saveText(QString text, QPointer<const QObject> from);
    // Switches automatic memory.
    QCoro::Task<Outcome> setAuto(bool on, QPointer<const QObject> from);
    // The account is left: nothing of it is shown any more.
    void forget();

Q_SIGNALS:
    // `shown`, `loading` or `failed` changed; `from` made the change (none:
    // a read or a reply).
    void changed(const QObject* from);

private:
    using Writes = WriteLine<J>;
    QCoro::Task<Outcome> write(QString key, QJsonValue value, QString what, QString told,
                               QPointer<const QObject> from);
    void file(const J& record, const QObject* from);

    Store& store_;
    Writes writes_;
    std::optional<J> shown_;
    // What the service last said it holds: the read's record or a reply's.
    std::optional<J> held_;
    bool loading_ = false;
    bool failed_ = false;
    quint64 generation_ = 0;
};

}  // namespace tavlen
