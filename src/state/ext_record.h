#pragma once
#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/write_line.h"
#include "model/ext_item.h"

namespace tavlen {

// The account's extension records (connectors, skills, plugins) as the
// window shows them, and the one place that reads and writes them. It lives
// for the run, so a choice made on the Extensions page still goes out in its
// turn when the page is left, and a later showing of the page knows of the
// writes still on their way and of what they decided.
//
// The writes of one record go out one after another, in the order they were
// asked for, and only the newest files its reply: a reply to a write that a
// newer one superseded shows nothing. A newest write that fails shows the
// record as the service last said it again. A list read while writes were
// out, or before one was made, may hold a record as it was before: that
// record keeps what the writes decided. The records are the account's: once
// it is left (`OpenWrites::drop`), nothing of them is shown to the next one,
// and a reply asked for under it files nothing.
//
// Operations that can fail throw the service client's error unchanged; the
// calling view reports it.
class ExtRecord : public QObject {
    Q_OBJECT
public:
    using Line = WriteLine<ExtItem>;

    explicit ExtRecord(QObject* parent = nullptr);

    // The records by id (ordered by id, which is the order custom entries
    // show in), as the last read listed them and the writes since decided.
    const QMap<QString, ExtItem>& items() const {
        fresh();
        return items_;
    }
    std::optional<ExtItem> item(const QString& id) const;
    // Per connector id, the sign-in methods that the service offers.
    const QMap<QString, QStringList>& auth() const {
        fresh();
        return auth_;
    }
    // Whether a write of the record has not had its reply yet.
    bool writing(const QString& id) const { return line_.open(id); }

    // How a read ended: `listed` files the list (`listed` is told); `stale`
    // when a newer read was asked meanwhile; `left` when the account was
    // left meanwhile: nothing of it is filed.
    enum class Read { listed, failed, stale, left };
    // Reads every record and the sign-in methods; never throws.
    QCoro::Task<Read> load();
    // Stores one record and files the reply's record.
    QCoro::Task<ExtItem> put(QString id, QJsonObject body);
    // Switches one record, showing the new state before the reply. When the
    // request fails, the record comes back as the service holds it and the
    // failure is thrown, unless a newer write of the record was asked for
    // meanwhile: then the newer choice stands and nothing is thrown.
    QCoro::Task<void> setEnabled(QString id, QString kind, bool on);
    QCoro::Task<void> remove(QString id);
    // Asks the service to test a connector again, then reads the list again
    // in every case; a refused request is thrown after the read.
    QCoro::Task<void> refresh(QString id);
    // Switches a catalog plugin with its skills and connectors. Throws the
    // plugin's own error, or the first error of its skills and connectors
    // once all of them have finished. A skill or connector switched on its
    // own after the plugin is left as the user switched it; the skills and
    // connectors are switched also when the page has gone meanwhile.
    QCoro::Task<void> setPlugin(QString id, bool on);

    // While a plugin's switch runs, the records it files are held back from
    // the views, which build their lists again for each, and told together
    // when its last one is in (`actionEnded`): one action is one change,
    // taking the keyboard's place through one build. A record the user
    // switched itself meanwhile is not held back.
    bool holding(const QString& id) const;

    // The account is left: nothing of it is shown any more.
    void forget();

    // A fresh record id: the prefix, "-" and 8 characters of a-z and 0-9.
    static QString newId(const QString& prefix);
    // The endpoint path of one record, the id encoded as one path segment:
    // letters, marks, digits, "-" and "_" as they are, every other
    // character as its UTF-8 bytes in %XX form. Throws APIError for an id
    // that names no record (empty).
    static QString path(const QString& id);

Q_SIGNALS:
    // The record of `id` now shows `item(id)`.
    void filed(const QString& id);
    // A read filed the whole list.
    void listed();
    // The records held back during an action may be told.
    void actionEnded();

private:
    class Batch;
    // One write of a record in its turn: a PUT with a body, or a DELETE
    // without. The newest write files the record its reply holds (none after
    // a DELETE), or on failure the one the service held, and throws the
    // failure; a superseded one files nothing.
    QCoro::Task<std::optional<ExtItem>> send(Line::Turn& turn, QString id, QByteArray method,
                                             std::optional<QJsonObject> body);
    // A turn for a write of `id`, taken as the choice is made. `own`: the
    // user chose this record itself, not through a plugin of it.
    Line::Turn take(const QString& id, bool own = true);
    // Stores one record in its turn.
    QCoro::Task<ExtItem> putAs(QString id, QJsonObject body, bool own);
    void file(const QString& id, const std::optional<ExtItem>& item);
    // Whether the user switched `id` itself after `mark` was noted.
    bool chosenSince(const QString& id, quint64 mark) const {
        fresh();
        return chosenAt_.value(id, 0) > mark;
    }
    // Forgets what was read and written under an account left.
    void fresh() const;

    Line line_;
    mutable QMap<QString, ExtItem> items_;
    mutable QMap<QString, QStringList> auth_;
    // What the writes of a record last decided it shows (none: no record),
    // for a list read that may hold it as it was before.
    mutable QHash<QString, std::optional<ExtItem>> shown_;
    // The mark after the latest write the user chose for each record itself.
    mutable QHash<QString, quint64> chosenAt_;
    mutable quint64 era_ = 0;
    quint64 loadGen_ = 0;
    int batches_ = 0;
    // `Line::mark` as the outermost batch began.
    quint64 batchMark_ = 0;
};

}  // namespace tavlen
