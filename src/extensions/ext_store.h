#pragma once
#include <QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "model/ext_item.h"
#include "state/ext_record.h"

namespace tavlen {

// The account's extensions as the Extensions page shows them: the page
// makes one per showing and hands it to its sections and sheets. It reads
// and writes through the store's record (`ExtRecord`), which lives for the
// run, and shows what the record files, whichever showing of the page asked
// for the write. Names, icons and plugin contents come from the built-in
// catalog; this holds only the records and the sign-in methods that the
// service offers per connector. Operations that can fail throw the service
// client's error unchanged; the calling view reports it.
class ExtStore : public QObject {
    Q_OBJECT
public:
    explicit ExtStore(ExtRecord& record, QObject* parent = nullptr);

    // The records by id (ordered by id, which is the order custom entries show in).
    const QMap<QString, ExtItem>& items() const { return items_; }
    std::optional<ExtItem> item(const QString& id) const;
    // Per connector id, the sign-in methods that the service offers.
    const QMap<QString, QStringList>& auth() const { return auth_; }
    // Whether a write of the record has not had its reply yet.
    bool writing(const QString& id) const { return record_.writing(id); }
    // True once the first load has ended, successfully or not.
    bool loaded() const { return loaded_; }
    // True while the records shown come from no successful load: the last
    // load failed and none succeeded before it.
    bool failed() const { return failed_; }

    // Asks the record to read every record and the sign-in methods; never
    // throws. A read of an account left is asked again.
    QCoro::Task<void> load();
    // The writes, as `ExtRecord` makes them.
    QCoro::Task<ExtItem> put(QString id, QJsonObject body) { return record_.put(std::move(id), std::move(body)); }
    QCoro::Task<void> setEnabled(QString id, QString kind, bool on) {
        return record_.setEnabled(std::move(id), std::move(kind), on);
    }
    QCoro::Task<void> remove(QString id) { return record_.remove(std::move(id)); }
    QCoro::Task<void> refresh(QString id) { return record_.refresh(std::move(id)); }
    QCoro::Task<void> setPlugin(QString id, bool on) { return record_.setPlugin(std::move(id), on); }

Q_SIGNALS:
    // Any of items, auth, loaded or failed changed.
    void changed();

private:
    // Shows a record as the record filed it; tells of it unless it is the
    // one already shown, or the record holds it back for an action.
    void setItem(const QString& id, const std::optional<ExtItem>& item);

    ExtRecord& record_;
    QMap<QString, ExtItem> items_;
    QMap<QString, QStringList> auth_;
    bool loaded_ = false;
    bool failed_ = false;
    bool everLoaded_ = false;
    quint64 loadGen_ = 0;
    // A record filed during an action waits to be told with its last one.
    bool untold_ = false;
};

}  // namespace tavlen
