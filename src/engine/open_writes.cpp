#include "engine/open_writes.h"

#include "service/translation.h"

namespace tavlen {

OpenWrites& OpenWrites::instance() {
    static OpenWrites* writes = new OpenWrites;  // never taken apart: holds may end late
    return *writes;
}

OpenWrites::Hold::Hold(const void* item, QString what) {
    OpenWrites& all = instance();
    id_ = ++all.next_;
    all.open_.append({id_, item, std::move(what)});
}

OpenWrites::Hold& OpenWrites::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        release();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void OpenWrites::Hold::release() {
    if (!id_) return;
    OpenWrites& all = instance();
    const quint64 id = std::exchange(id_, 0);
    all.open_.removeIf([id](const Entry& e) { return e.id == id; });
    // Told from the event loop, never from inside the frame of the write
    // ending; a write begun meanwhile keeps it untold.
    if (all.open_.isEmpty())
        QMetaObject::invokeMethod(
            &all,
            [&all] {
                if (all.open_.isEmpty()) Q_EMIT all.drained();
            },
            Qt::QueuedConnection);
}

void OpenWrites::drop() {
    // The client's era: a request built for the account left is not sent.
    AccountGate::next();
    if (open_.isEmpty()) return;
    // The holds of the account left release nothing when they end.
    open_.clear();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (open_.isEmpty()) Q_EMIT drained();
        },
        Qt::QueuedConnection);
}

QStringList OpenWrites::what() const {
    QList<const void*> items;
    QStringList names;
    for (const Entry& e : open_) {
        const QString name = e.what.isEmpty() ? L("other changes") : e.what;
        const qsizetype at = items.indexOf(e.item);
        if (at < 0) {
            items << e.item;
            names << name;
        } else {
            names[at] = name;  // the newest write of the item names it
        }
    }
    names.removeDuplicates();
    return names;
}

}  // namespace tavlen
