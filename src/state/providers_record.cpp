#include "state/providers_record.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "engine/failure_text.h"
#include "engine/open_writes.h"
#include "service/api.h"
#include "service/fmt.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {

// The one item of the line: every write changes the list as a whole.
const QString kList = QStringLiteral("providers");

// A whole number from a reply, or none when it is not a finite one in range.
std::optional<qint64> providerWhole(const J& v) {
    const std::optional<double> n = v.num();
    return n ? Fmt::integer(std::trunc(*n)) : std::nullopt;
}

bool listed(const J& items) {
    return items.raw && items.raw->isArray();
}

// A list the rows can be built from: providers, each an object, no two of
// them answering to one id (a row's actions would address both). Providers
// without a usable id are kept: their rows offer no action.
bool wellFormed(const J& items) {
    if (!listed(items)) return false;
    QSet<qint64> ids;
    for (const J& item : items.array()) {
        if (!item.raw || !item.raw->isObject()) return false;
        const std::optional<qint64> id = providerWhole(item["id"]);
        if (!id || *id < 1) continue;
        if (ids.contains(*id)) return false;
        ids.insert(*id);
    }
    return true;
}

}  // namespace

ProvidersRecord::ProvidersRecord(Store& store) : QObject(&store), store_(store) {}

bool ProvidersRecord::busy() const {
    return writes_.open(kList);
}

void ProvidersRecord::forget() {
    ++generation_;
    list_.reset();
    listRaw_ = QJsonValue();
    ++listVersion_;
    key_.reset();
    max_ = 10;
    failed_ = false;
    loading_ = false;
    Q_EMIT changed();
}

void ProvidersRecord::file(const J& items) {
    failed_ = false;
    // A list that only confirms the one shown builds nothing again.
    if (list_ && listRaw_ == *items.raw) return;
    listRaw_ = *items.raw;
    list_ = items.array();
    ++listVersion_;
}

QCoro::Task<void> ProvidersRecord::load() {
    // Asked while the account changes: neither account's is read; the next
    // account's window asks again.
    if (!store_.takesWork()) co_return;
    QPointer<ProvidersRecord> self(this);
    const std::optional<qint64> key = store_.under().key;
    if (!key) co_return;
    if (key != key_) {
        forget();
        key_ = key;
    }
    const quint64 generation = ++generation_;
    loading_ = true;
    Q_EMIT changed();
    const Writes::Asked asked = writes_.ask();
    std::optional<J> reply;
    try {
        const API::Raw raw = co_await API::shared().load(QStringLiteral("/api/providers"));
        reply = raw.json;
    } catch (...) {
    }
    if (!self || generation != self->generation_) co_return;
    loading_ = false;
    if (!reply || !wellFormed((*reply)["items"])) {
        failed_ = true;
        Q_EMIT changed();
        co_return;
    }
    const auto m = providerWhole((*reply)["max"]);
    max_ = m ? int(std::clamp<qint64>(*m, 0, 1000000)) : 10;
    // The list filed by a write since, or by one on its way then, stands.
    if (list_ && writes_.decided(asked, kList))
        failed_ = false;
    else
        file((*reply)["items"]);
    Q_EMIT changed();
}

void ProvidersRecord::add(const QJsonObject& body) {
    write(QStringLiteral("/api/providers"), "POST", QJsonValue(body), QString(), true);
}

void ProvidersRecord::updateModels(qint64 id) {
    write(QStringLiteral("/api/providers/") + API::segment(QString::number(id)) + QStringLiteral("/models"), "POST",
          std::nullopt, QStringLiteral("Model list updated"), false);
}

void ProvidersRecord::remove(qint64 id) {
    write(QStringLiteral("/api/providers/") + API::segment(QString::number(id)), "DELETE", std::nullopt,
          QStringLiteral("Provider deleted"), false);
}

void ProvidersRecord::setSmart(qint64 id, const QJsonObject& body, const QString& ok) {
    write(QStringLiteral("/api/providers/") + API::segment(QString::number(id)) + QStringLiteral("/smart"), "PUT",
          QJsonValue(body), ok, false);
}

void ProvidersRecord::write(QString path, QByteArray method, std::optional<QJsonValue> body, QString ok,
                            bool adding) {
    // A second tap while a write is out starts nothing.
    if (busy()) return;
    send(std::move(path), std::move(method), std::move(body), std::move(ok), adding,
         writes_.take(kList, true, L("the own providers")));
    Q_EMIT changed();
}

QCoro::Task<void> ProvidersRecord::send(QString path, QByteArray method, std::optional<QJsonValue> body, QString ok,
                                        bool adding, Writes::Turn taken) {
    QPointer<ProvidersRecord> self(this);
    // Ended before the reply is told, so the page waits no more when it hears.
    std::optional<Writes::Turn> turn(std::move(taken));
    if (!co_await turn->ready()) {
        turn.reset();
        if (self) Q_EMIT self->changed();
        co_return;
    }
    const Store::Under under = store_.under();
    std::optional<J> reply;
    std::optional<QString> failure;
    try {
        const API::Raw raw = co_await API::shared().write(path, method, body, API::Expect::object);
        reply = raw.json;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    turn.reset();
    if (!self) co_return;
    // Left with the account it was made under: nothing of it is filed or told.
    if (store_.left(under)) {
        Q_EMIT changed();
        co_return;
    }
    Store& store = store_;
    if (failure) {
        Q_EMIT changed();
        store.notify(QString::fromUtf8("Не получилось"), *failure, false);
        co_return;
    }
    const J items = (*reply)["items"];
    if (wellFormed(items)) {
        file(items);
    } else if (listed(items)) {
        // The write was taken, but the list it sent back cannot be shown:
        // the list shown before it is out of date, so it goes, and the page
        // offers to read it again.
        list_.reset();
        listRaw_ = QJsonValue();
        ++listVersion_;
        failed_ = true;
    }
    Q_EMIT changed();
    if (adding) {
        Q_EMIT added();
        const qint64 want = providerWhole((*reply)["id"]).value_or(0);
        qsizetype n = 0;
        for (const J& item : items.array()) {
            if (providerWhole(item["id"]).value_or(0) == want) {
                n = item["models"].array().size();
                break;
            }
        }
        store.notify(L("Connected"), LN(QString::fromUtf8("{n} model|{n} models"), n), true);
    }
    if (!ok.isEmpty()) store.notify(L(ok));
    QCoro::Task<void> models = store.loadModels();
    co_await std::move(models);
}

}  // namespace tavlen
