#include <QJsonObject>
#include <QPointer>

#include "service/api.h"
#include "state/store.h"

namespace tavlen {

QCoro::Task<void> Store::redeem(QStringList keys, std::function<void(const Redeemed&)> each) {
    if (keys.isEmpty()) co_return;
    QPointer<Store> self(this);
    // One count for the whole run: a read asked before its last key was
    // answered brings no balance of its own. The run touches no member of
    // the store after this, but for the read at its end.
    std::optional<BalanceWrites::Hold> write(balanceWrites_.take());
    for (const QString& key : keys) {
        // Keys left when the account is left belong to no one now.
        if (!write->current()) co_return;
        Redeemed done;
        done.key = key;
        try {
            QJsonObject body;
            body.insert(QStringLiteral("key"), key);
            const API::Raw raw =
                co_await API::shared().write(QStringLiteral("/api/redeem"), "POST", QJsonValue(body), API::Expect::object);
            done.tokens = raw.json["redeemed"].num(0);
        } catch (...) {
            done.failure = std::current_exception();
        }
        if (!write->current()) co_return;
        // The window, and this store with it, may be gone: the keys still go,
        // `each` tells whom it still can, and no balance is asked for.
        if (each) each(done);
    }
    write.reset();
    if (self) co_await refreshBalance();
}

}  // namespace tavlen
