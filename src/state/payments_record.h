#pragma once
#include <QCoroTask>
#include <QObject>
#include <optional>

#include "service/json.h"
#include "state/store.h"

namespace tavlen {

// The payments of the key in use (its top-ups and merged keys, and the
// tokens received, spent and left), as the key in use card shows them, and
// the one place that reads them. It lives as long as the store.
//
// A read is asked under the account's era and key: answered after either
// was left, it files nothing and tells nothing of the account left behind.
// A read that fails, does not parse or is of another shape (a total left
// out, a member of another kind) is told as a failure with a retry; the
// payments read before stay until a later read comes in.
class PaymentsRecord : public QObject {
    Q_OBJECT
public:
    explicit PaymentsRecord(Store& store);

    // The member of the tokens received on the key.
    static constexpr const char* kReceived = "received";

    // The whole reply of "/api/payments"; none until one came in.
    const std::optional<J>& payments() const { return payments_; }
    // The last read failed; cleared by the next one that comes in.
    bool failed() const { return failed_; }
    bool loading() const { return loading_; }

    // Reads the payments; a newer read makes an older one stale.
    QCoro::Task<void> load();
    // The account or its key is left: the payments belong to the key, so
    // nothing of them is shown any more, and a read still out files nothing.
    void forget();

Q_SIGNALS:
    // The payments, their failure or `loading` changed.
    void changed();

private:
    Store& store_;
    std::optional<J> payments_;
    bool failed_ = false;
    bool loading_ = false;
    quint64 generation_ = 0;
};

}  // namespace tavlen
