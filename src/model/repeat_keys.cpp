#include "model/repeat_keys.h"

namespace tavlen {

QString RepeatKeys::next(const QString& id) {
    QString key = id;
    for (int n = 1; used_.contains(key); ++n) {
        key = id + QLatin1Char('#') + QString::number(n);
        if (ids_.contains(key)) key = id;  // another item's own id: count on
    }
    used_.insert(key);
    return key;
}

QStringList RepeatKeys::of(const QStringList& ids) {
    RepeatKeys keys(QSet<QString>(ids.begin(), ids.end()));
    QStringList out;
    out.reserve(ids.size());
    for (const QString& id : ids) out << keys.next(id);
    return out;
}

}  // namespace tavlen
