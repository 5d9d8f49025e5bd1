#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavlen {

// Keys for items whose ids come from outside and may repeat. The first item
// of an id is keyed by the id itself, a later one by the id with "#1",
// "#2"... (never another item's own id), so what a view keeps per item stays
// with that item and both are shown.
class RepeatKeys {
public:
    // `ids`: every id of the list, so that no key made takes one of them.
    explicit RepeatKeys(QSet<QString> ids) : ids_(std::move(ids)) {}
    // The key of the next item, in the list's order.
    QString next(const QString& id);
    // The keys of a whole list.
    static QStringList of(const QStringList& ids);

private:
    QSet<QString> ids_;
    QSet<QString> used_;
    QHash<QString, int> suffixes_;  // the last suffix tried for each repeated id
};

}  // namespace tavlen
