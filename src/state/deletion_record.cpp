#include "state/deletion_record.h"

#include <QJsonObject>
#include <QPointer>
#include <optional>

#include "engine/failure_text.h"
#include "service/api.h"
#include "service/translation.h"

namespace tavlen {

namespace {
const QString kAccount = QStringLiteral("account");
}  // namespace

DeletionRecord::DeletionRecord(Store& store) : QObject(&store), store_(store) {}

void DeletionRecord::setBusy(bool v) {
    if (busy_ == v) return;
    busy_ = v;
    Q_EMIT busyChanged();
}

void DeletionRecord::forget() {
    ++action_;
    setBusy(false);
}

void DeletionRecord::remove() {
    if (busy_) return;
    setBusy(true);
    run(++action_);
}

QCoro::Task<void> DeletionRecord::run(quint64 action) {
    QPointer<DeletionRecord> self(this);
    std::optional<WriteLine<bool>::Turn> turn(writes_.take(kAccount, true, L("the account's deletion")));
    if (!co_await turn->ready()) co_return;
    const Store::Under under = store_.under();
    // The service expects the English word, whatever the user typed.
    QJsonObject body;
    body.insert(QStringLiteral("confirm"), QStringLiteral("DELETE"));
    std::optional<QString> failure;
    try {
        QCoro::Task<void> call = API::shared().write(QStringLiteral("/api/account"), "DELETE", QJsonValue(body));
        co_await std::move(call);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // Ended before the sign-out, which would otherwise wait for it.
    turn.reset();
    if (!self) co_return;
    // Left with the account it was made under: the next one hears nothing
    // of it, and is not signed out for it.
    if (store_.left(under) || action != action_) {
        Q_EMIT busyChanged();
        co_return;
    }
    if (failure) {
        setBusy(false);
        store_.notify(QString::fromUtf8("Не получилось"), *failure, false);
        co_return;
    }
    store_.notify(L("Account deleted"));
    store_.signOut();
}

}  // namespace tavlen
