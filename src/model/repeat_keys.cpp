#include "model/repeat_keys.h"

namespace tavlen {

QString RepeatKeys::next(const QString& id) {
    QString key = id;
    if (used_.contains(key)) {
        // Counting on from this id's last suffix keeps a list of one repeated
        // id linear: every suffix below it is taken for good.
        int& n = suffixes_[id];
        do {
            key = id + QLatin1Char('#') + QString::number(++n);
        } while (used_.contains(key) || ids_.contains(key));  // never another item's own id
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
