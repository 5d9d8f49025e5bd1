#include "extensions/ext_store.h"

#include <QPointer>

namespace tavlen {

ExtStore::ExtStore(ExtRecord& record, QObject* parent) : QObject(parent), record_(record) {
    // Whichever showing of the page asked for a write, this one shows what it decided.
    connect(&record_, &ExtRecord::filed, this, [this](const QString& id) { setItem(id, record_.item(id)); });
    connect(&record_, &ExtRecord::listed, this, [this] {
        items_ = record_.items();
        auth_ = record_.auth();
        everLoaded_ = true;
        failed_ = false;
        loaded_ = true;
        Q_EMIT changed();
    });
    connect(&record_, &ExtRecord::actionEnded, this, [this] {
        if (!untold_) return;
        untold_ = false;
        Q_EMIT changed();
    });
}

std::optional<ExtItem> ExtStore::item(const QString& id) const {
    const auto it = items_.constFind(id);
    if (it == items_.constEnd()) return std::nullopt;
    return *it;
}

namespace {
bool sameRecord(const ExtItem& a, const ExtItem& b) {
    return a.id == b.id && a.kind == b.kind && a.enabled == b.enabled && a.connected == b.connected &&
           a.tools == b.tools && a.data.raw == b.data.raw;
}
}  // namespace

void ExtStore::setItem(const QString& id, const std::optional<ExtItem>& item) {
    const auto held = items_.constFind(id);
    // The reply that confirms what was shown before it (a switch's new
    // state) changes nothing a view shows.
    if (item ? held != items_.constEnd() && sameRecord(*held, *item) : held == items_.constEnd()) return;
    if (item)
        items_.insert(id, *item);
    else
        items_.remove(id);
    // A switch the user flips while an action runs moves at once, not when
    // the action's last record is in.
    if (record_.holding(id)) {
        untold_ = true;
        return;
    }
    Q_EMIT changed();
}

QCoro::Task<void> ExtStore::load() {
    const quint64 gen = ++loadGen_;
    QPointer<ExtStore> self(this);
    QCoro::Task<ExtRecord::Read> call = record_.load();
    const ExtRecord::Read read = co_await std::move(call);
    if (!self || gen != loadGen_) co_return;
    switch (read) {
        case ExtRecord::Read::left:
            // This store shows the account signed in now: it asks again.
            self->load();
            break;
        case ExtRecord::Read::failed:
            failed_ = !everLoaded_;
            loaded_ = true;
            Q_EMIT changed();
            break;
        case ExtRecord::Read::listed:  // told by `listed`
        case ExtRecord::Read::stale:   // the newer read tells
            break;
    }
}

}  // namespace tavlen
