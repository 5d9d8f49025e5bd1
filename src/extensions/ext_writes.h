#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/write_line.h"
#include "extensions/ext_item.h"

namespace tavlen {

// The writes of the account's extension records, for the whole run. A page's
// store is gone once the page is left, but a choice made on it still goes
// out in its turn, and a later showing of the page knows of the writes still
// on their way and of what they decided: every store hears each record they
// file (`filed`), whichever store asked for the write. They are the
// account's: once it is left (`OpenWrites::drop`), nothing of them is shown
// to the next one, and a reply to one of them that comes later files nothing.
class ExtWrites : public QObject {
    Q_OBJECT
public:
    using Line = WriteLine<ExtItem>;

    static ExtWrites& shared();

    // A turn for a write of `id`, taken as the choice is made; `shown` is
    // what the asking store shows of the record (none: no record). `own`:
    // the user chose this record itself, not through a plugin of it.
    Line::Turn take(const QString& id, const std::optional<ExtItem>& shown, bool own = true);
    // One write of a record in its turn: a PUT with a body, or a DELETE
    // without. The newest write files the record its reply holds (none after
    // a DELETE), or on failure the one the service held, and throws the
    // failure; a superseded one files nothing.
    QCoro::Task<std::optional<ExtItem>> send(Line::Turn& turn, QString id, QByteArray method,
                                             std::optional<QJsonObject> body);
    // Shows a record at once, before its write's reply (a switch's new state).
    void show(const QString& id, const std::optional<ExtItem>& item);

    // Whether a write of `id` has not ended yet.
    bool open(const QString& id) const { return line_.open(id); }
    // Noted as a list of the records is asked for (see `WriteLine::ask`).
    Line::Asked ask() const { return line_.ask(); }
    // Whether a read asked at `asked` may bring `id` as it was before a write.
    bool decided(const Line::Asked& asked, const QString& id) const { return line_.decided(asked, id); }
    // The writes taken so far, for `chosenSince`.
    quint64 mark() const { return line_.mark(); }
    // Whether the user switched `id` itself after `mark` was noted.
    bool chosenSince(const QString& id, quint64 mark) const {
        fresh();
        return chosenAt_.value(id, 0) > mark;
    }
    // The records a list read asked at `asked` may hold as they were before
    // a write: they show `shown` instead.
    QStringList decided(const Line::Asked& asked) const;
    // What the writes of `id` last decided it shows (none: no record).
    std::optional<ExtItem> shown(const QString& id) const {
        fresh();
        return shown_.value(id);
    }

Q_SIGNALS:
    // The record of `id` now shows `shown(id)`.
    void filed(const QString& id);

private:
    void file(const QString& id, const std::optional<ExtItem>& item);
    // Forgets what the writes of an account left decided.
    void fresh() const;

    Line line_;
    mutable QHash<QString, std::optional<ExtItem>> shown_;
    // The mark after the latest write the user chose for each record itself.
    mutable QHash<QString, quint64> chosenAt_;
    mutable quint64 era_ = 0;
};

}  // namespace tavlen
