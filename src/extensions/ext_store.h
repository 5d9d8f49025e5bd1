#pragma once
#include <QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "extensions/ext_writes.h"
#include "extensions/ext_item.h"

namespace tavlen {

// The account's extensions as the service holds them, mirrored for the
// Extensions page, which makes one store per showing and hands it to its
// sections and sheets. Names, icons and plugin contents come from the
// built-in catalog; this store holds only the records and the sign-in
// methods that the service offers per connector. Operations that can fail
// throw the service client's error unchanged; the calling view reports it.
// The writes themselves belong to the run (`ExtWrites`): they go on when the
// page is left, and every store files what they decide.
class ExtStore : public QObject {
    Q_OBJECT
public:
    explicit ExtStore(QObject* parent = nullptr);

    // The records by id (ordered by id, which is the order custom entries show in).
    const QMap<QString, ExtItem>& items() const { return items_; }
    std::optional<ExtItem> item(const QString& id) const;
    // Per connector id, the sign-in methods that the service offers.
    const QMap<QString, QStringList>& auth() const { return auth_; }
    // Whether a write of the record has not had its reply yet.
    bool writing(const QString& id) const { return ExtWrites::shared().open(id); }
    // True once the first load has ended, successfully or not.
    bool loaded() const { return loaded_; }
    // True while the records shown come from no successful load: the last
    // load failed and none succeeded before it.
    bool failed() const { return failed_; }

    // Reads every record and the sign-in methods; never throws. A reply that
    // arrives after a newer load was started is dropped, and a record
    // written since the load was asked for, or with a write under way,
    // keeps what its writes decided: the list may have been read before.
    QCoro::Task<void> load();
    // The writes of one record go out one after another, in the order they
    // were asked for, and only the newest files its reply: a reply to a
    // write that a newer one superseded shows nothing. A newest write that
    // fails shows the record as the service last said it again.
    // Stores one record and files the reply's record.
    QCoro::Task<ExtItem> put(QString id, QJsonObject body);
    // Switches one record, showing the new state before the reply. When the
    // request fails, the record comes back as the service holds it and the
    // failure is thrown, unless a newer write of the record was asked for
    // meanwhile: then the newer choice stands and nothing is thrown.
    QCoro::Task<void> setEnabled(QString id, QString kind, bool on);
    QCoro::Task<void> remove(QString id);
    // Asks the service to test a connector again, then reloads in every
    // case; a refused request is thrown after the reload.
    QCoro::Task<void> refresh(QString id);
    // Switches a catalog plugin with its skills and connectors. Throws the
    // plugin's own error, or the first error of its skills and connectors
    // once all of them have finished. A skill or connector switched on its
    // own after the plugin is left as the user switched it; the skills and
    // connectors are switched also when the page has gone meanwhile.
    QCoro::Task<void> setPlugin(QString id, bool on);

    // A fresh record id: the prefix, "-" and 8 characters of a-z and 0-9.
    static QString newId(const QString& prefix);
    // The endpoint path of one record, the id encoded as one path segment:
    // letters, marks, digits, "-" and "_" as they are, every other
    // character as its UTF-8 bytes in %XX form. Throws APIError for an id
    // that names no record (empty).
    static QString path(const QString& id);

Q_SIGNALS:
    // Any of items, auth, loaded or failed changed.
    void changed();

private:
    // Files a record; tells of it unless it is the one already held.
    void setItem(const QString& id, const std::optional<ExtItem>& item);
    // Stores one record in its turn, what was shown of it being `shown`;
    // `own`: the user chose it itself (see `ExtWrites::take`).
    static QCoro::Task<ExtItem> putAs(QString id, QJsonObject body, std::optional<ExtItem> shown, bool own);
    // While one lives, the records filed wait to be told of together when
    // the last one ends: one action (a plugin with its skills and
    // connectors) is one change to the views, which build their lists again
    // for each, taking the keyboard's place through every build.
    class Batch;

    QMap<QString, ExtItem> items_;
    QMap<QString, QStringList> auth_;
    bool loaded_ = false;
    bool failed_ = false;
    bool everLoaded_ = false;
    quint64 loadGen_ = 0;
    int batches_ = 0;
    // `ExtWrites::mark` as the outermost batch began.
    quint64 batchMark_ = 0;
    bool untold_ = false;
};

}  // namespace tavlen
