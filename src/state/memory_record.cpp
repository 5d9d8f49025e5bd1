#include "state/memory_record.h"

#include "service/api.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {
// The one item the memory's writes are lined up under.
const QString kMemoryKey = QStringLiteral("memory");
}  // namespace

MemoryRecord::MemoryRecord(Store& store) : QObject(&store), store_(store) {}

bool MemoryRecord::writing() const {
    return writes_.open(kMemoryKey);
}

void MemoryRecord::forget() {
    ++generation_;
    shown_.reset();
    held_.reset();
    loading_ = false;
    failed_ = false;
    Q_EMIT changed(nullptr);
}

void MemoryRecord::file(const J& record, const QObject* from) {
    shown_ = record;
    Q_EMIT changed(from);
}

QCoro::Task<MemoryRecord::Outcome> MemoryRecord::load() {
    // Asked while the account changes: neither account's is read; the next
    // account's window asks again.
    if (!store_.takesWork()) co_return Outcome::stale;
    QPointer<MemoryRecord> self(this);
    const quint64 generation = ++generation_;
    const Store::Under under = store_.under();
    loading_ = true;
    Q_EMIT changed(nullptr);
    // A record read while a change was out, or before one was made, can be
    // the record as it was before the change.
    const Writes::Asked asked = writes_.ask();
    std::optional<J> reply;
    try {
        const API::Raw r = co_await API::shared().load(QStringLiteral("/api/memory"));
        reply = r.json;
    } catch (...) {
    }
    if (!self || generation != self->generation_) co_return Outcome::stale;
    if (store_.left(under)) co_return Outcome::left;
    loading_ = false;
    failed_ = !reply;
    if (reply) {
        held_ = *reply;
        if (!shown_ || !writes_.decided(asked, kMemoryKey)) shown_ = *reply;
    }
    Q_EMIT changed(nullptr);
    co_return reply ? Outcome::done : Outcome::failed;
}

QCoro::Task<MemoryRecord::Outcome> MemoryRecord::saveText(QString text, QPointer<const QObject> from) {
    QCoro::Task<Outcome> call =
        write(QStringLiteral("text"), QJsonValue(text), L("the memory text"), L("Saved"), from);
    co_return co_await std::move(call);
}

QCoro::Task<MemoryRecord::Outcome> MemoryRecord::setAuto(bool on, QPointer<const QObject> from) {
    QCoro::Task<Outcome> call = write(
        QStringLiteral("auto"), QJsonValue(on),
        L("the switch {name}", {{"name", QStringLiteral("«") + L("Remember automatically") + QStringLiteral("»")}}),
        on ? L("Tavlen AI will remember new facts itself") : L("Automatic memory is off"),
        from);
    co_return co_await std::move(call);
}

QCoro::Task<MemoryRecord::Outcome> MemoryRecord::write(QString key, QJsonValue value, QString what, QString told,
                                                       QPointer<const QObject> from) {
    QPointer<MemoryRecord> self(this);
    // The change shows over the changes still on their way.
    const J& base = shown_ ? *shown_ : held_.value_or(J(QJsonObject()));
    QJsonObject chosen = base.raw && base.raw->isObject() ? base.raw->toObject() : QJsonObject();
    chosen.insert(key, value);
    Writes::Turn turn = writes_.take(kMemoryKey, held_, std::move(what));
    file(J(chosen), from.data());
    QJsonObject body;
    body.insert(key, value);
    // Dropped with the account it was made under: nothing is sent or told.
    if (!co_await turn.ready()) co_return Outcome::left;
    std::optional<J> record;
    try {
        QCoro::Task<API::Raw> call =
            API::shared().write(QStringLiteral("/api/memory"), "PUT", QJsonValue(body), API::Expect::object);
        const API::Raw r = co_await std::move(call);
        record = r.json;
    } catch (...) {
    }
    // The account was left while the write was out: its reply is the left
    // account's, and no one here takes it.
    if (!self || !turn.current()) co_return Outcome::left;
    if (record) {
        turn.setHeld(*record);
        held_ = *record;
    }
    if (turn.newest() && turn.held()) file(*turn.held(), from.data());
    if (record)
        store_.notify(told);
    else
        store_.notify(L("Could not save"), std::nullopt, false);
    co_return record ? Outcome::done : Outcome::failed;
}

}  // namespace tavlen
