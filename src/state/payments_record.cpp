#include "state/payments_record.h"

#include <QPointer>

#include "service/api.h"
#include "service/reply_shape.h"

namespace tavlen {

namespace {
// Payments the card can show: the totals it states, each a figure the reply
// gives (none is made up as 0), and "items" of payment objects, each with
// its tokens. The items may be left out (a key with no payments), and so may
// a payment's kind, id and time.
bool paymentsWellFormed(const J& reply) {
    for (const char* total : {PaymentsRecord::kReceived, "spent", "requests", "balance"})
        if (reply[total].missing() || !ReplyShape::figure(reply[total])) return false;
    const J items = reply["items"];
    if (!ReplyShape::objects(items)) return false;
    for (const J& item : items.array())
        if (item["tokens"].missing() || !ReplyShape::figure(item["tokens"]) || !ReplyShape::text(item["kind"]) ||
            !ReplyShape::text(item["id"]) || !ReplyShape::text(item["at"]))
            return false;
    return true;
}
}  // namespace

PaymentsRecord::PaymentsRecord(Store& store) : QObject(&store), store_(store) {}

void PaymentsRecord::forget() {
    // A read still out is not made stale here: its reply is taken, and
    // filed by no one, once it comes (`Store::left`).
    loading_ = false;
    payments_.reset();
    failed_ = false;
    Q_EMIT changed();
}

QCoro::Task<void> PaymentsRecord::load() {
    QPointer<PaymentsRecord> self(this);
    const quint64 generation = ++generation_;
    const Store::Under under = store_.under();
    loading_ = true;
    Q_EMIT changed();
    std::optional<J> read;
    try {
        QCoro::Task<API::Raw> call = API::shared().load(QStringLiteral("/api/payments"));
        const API::Raw raw = co_await std::move(call);
        if (paymentsWellFormed(raw.json)) read = raw.json;
    } catch (...) {
    }
    if (!self || generation != self->generation_) co_return;
    loading_ = false;
    // Asked under an account or a key left since: it tells nothing of this one.
    if (store_.left(under)) {
        Q_EMIT changed();
        co_return;
    }
    if (read) {
        payments_ = std::move(read);
        failed_ = false;
    } else {
        failed_ = true;
    }
    Q_EMIT changed();
}

}  // namespace tavlen
