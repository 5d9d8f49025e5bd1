#pragma once
#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

#include "engine/write_line.h"
#include "service/json.h"

namespace tavlen {

class Store;

// The user's own model providers of the key in use, as the window shows
// them, and the one place that reads and writes them: the list, adding one,
// deleting one, updating its models and its smart routing. Every write's
// reply carries the whole list again, which is filed; the chat's models are
// read again after each. It lives as long as the store, so a write ends
// here even when the page goes.
//
// A list read while a write was on its way, or before one was made, may
// hold the providers as they were before it: the list shown then stays what
// the writes filed (`WriteLine::decided`). A read that fails, does not
// parse or brings a list of another shape (an item that is no object, two
// providers with one id) files nothing and is told as a failure with a
// retry; a write's reply with such a list drops the list shown, which it
// has made out of date, and is told the same way.
class ProvidersRecord : public QObject {
    Q_OBJECT
public:
    explicit ProvidersRecord(Store& store);

    // None until a list came in.
    const std::optional<QList<J>>& list() const { return list_; }
    // Counts the lists filed, so a view builds its rows again only for a new one.
    quint64 listVersion() const { return listVersion_; }
    int max() const { return max_; }
    // The last read failed.
    bool failed() const { return failed_; }
    bool loading() const { return loading_; }
    // A write is on its way; a second one starts nothing meanwhile.
    bool busy() const;

    // Reads the list of the key in use; a list of another key is dropped
    // first, and a newer read makes an older one stale.
    QCoro::Task<void> load();
    // POST "/api/providers" with the form's body; `added` tells its success.
    void add(const QJsonObject& body);
    void updateModels(qint64 id);
    void remove(qint64 id);
    // PUT of the provider's smart routing; `ok` is the notice's English key.
    void setSmart(qint64 id, const QJsonObject& body, const QString& ok);
    // The account is left: nothing of it is shown any more.
    void forget();

Q_SIGNALS:
    void changed();
    // An add was taken: the form that made it lets go of its key.
    void added();

private:
    using Writes = WriteLine<bool>;
    void write(QString path, QByteArray method, std::optional<QJsonValue> body, QString ok, bool adding);
    QCoro::Task<void> send(QString path, QByteArray method, std::optional<QJsonValue> body, QString ok, bool adding,
                           Writes::Turn taken);
    void file(const J& items);

    Store& store_;
    Writes writes_;
    std::optional<QList<J>> list_;
    QJsonValue listRaw_;  // the list as it came, to compare the next with
    quint64 listVersion_ = 0;
    std::optional<qint64> key_;
    int max_ = 10;
    bool failed_ = false;
    bool loading_ = false;
    quint64 generation_ = 0;
};

}  // namespace tavlen
