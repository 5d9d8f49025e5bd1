#include "state/key_settings_record.h"

#include <QJsonObject>
#include <QPointer>

#include "engine/open_writes.h"
#include "service/api.h"
#include "service/translation.h"
#include "state/store.h"

namespace tavlen {

namespace {
const QString kLimit = QStringLiteral("daily_limit");
}  // namespace

KeySettingsRecord::KeySettingsRecord(Store& store, ChoiceQueue& cacheModes)
    : QObject(&store), store_(store), cacheModes_(cacheModes) {
    connect(&cacheModes_, &ChoiceQueue::settled, this,
            [this](bool, const std::optional<QString>& held) { settled(held); });
}

void KeySettingsRecord::setSettings(std::optional<KeySettings> v) {
    settings_ = std::move(v);
    if (settings_) failed_ = false;
    Q_EMIT changed();
}

bool KeySettingsRecord::savingLimit() const {
    return limits_.open(kLimit);
}

void KeySettingsRecord::forget() {
    ++generation_;
    settings_.reset();
    key_.reset();
    failed_ = false;
    loading_ = false;
    modeDecided_.reset();
    limitDecided_.reset();
    Q_EMIT changed();
}

QCoro::Task<void> KeySettingsRecord::load() {
    // Asked while the account changes: neither account's is read; the next
    // account's window asks again.
    if (!store_.takesWork()) co_return;
    QPointer<KeySettingsRecord> self(this);
    const std::optional<qint64> key = store_.under().key;
    const quint64 generation = ++generation_;
    if (!key) {
        loading_ = false;
        co_return;
    }
    if (key != key_) {
        // Another key's settings are never shown in place of this one's.
        const quint64 keep = generation_;
        forget();
        generation_ = keep;
        key_ = key;
    }
    loading_ = true;
    Q_EMIT changed();
    const ChoiceQueue::Asked modeAsked = cacheModes_.ask();
    const Limits::Asked limitAsked = limits_.ask();
    std::optional<KeySettings> read;
    try {
        const API::Raw raw = co_await API::shared().load(QStringLiteral("/api/settings"));
        read = KeySettings::fromJson(raw.json);
    } catch (...) {
    }
    if (!self || generation != self->generation_) co_return;
    loading_ = false;
    if (!read) {
        failed_ = true;
        settings_.reset();
        Q_EMIT changed();
        co_return;
    }
    if (cacheModes_.decided(modeAsked) && modeDecided_) read->cacheMode = *modeDecided_;
    if (limits_.decided(limitAsked, kLimit)) {
        // While the save is out, the limit shown stays until its reply;
        // after it, the reply's limit stands.
        if (limits_.open(kLimit)) {
            if (settings_) read->dailyLimit = settings_->dailyLimit;
        } else if (limitDecided_) {
            read->dailyLimit = *limitDecided_;
        }
    }
    failed_ = false;
    settings_ = read;
    Q_EMIT changed();
}

void KeySettingsRecord::chooseCacheMode(const QString& id) {
    if (!settings_) return;
    const QString shown = settings_->cacheMode;
    settings_->cacheMode = id;
    modeDecided_ = id;
    chosenUnder_ = store_.under();
    Q_EMIT changed();
    cacheModes_.choose(id, shown);
}

void KeySettingsRecord::settled(const std::optional<QString>& held) {
    // The newest choice's reply: the mode the service holds is shown, the
    // chosen one after a success, the one before it after a failure; a
    // read still on its way takes it too when it comes.
    // A reply of a key or an account left says nothing of the one in use.
    if (!held || store_.left(chosenUnder_)) return;
    modeDecided_ = *held;
    if (!settings_ || settings_->cacheMode == *held) return;
    settings_->cacheMode = *held;
    Q_EMIT changed();
}

void KeySettingsRecord::saveLimit(std::optional<qint64> n) {
    // Replies that crossed could leave the older cap stored.
    if (savingLimit()) return;
    const std::optional<double> shown = settings_ ? settings_->dailyLimit : std::nullopt;
    sendLimit(n, limits_.take(kLimit, shown, L("the daily spending limit")));
    Q_EMIT changed();
}

QCoro::Task<void> KeySettingsRecord::sendLimit(std::optional<qint64> n, Limits::Turn taken) {
    QPointer<KeySettingsRecord> self(this);
    // Ended before the reply is told, so the card waits no more when it hears.
    std::optional<Limits::Turn> turn(std::move(taken));
    if (!co_await turn->ready()) {
        turn.reset();
        if (self) Q_EMIT self->changed();
        co_return;
    }
    const Store::Under under = store_.under();
    QJsonObject body;
    body.insert(kLimit, n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null));
    std::optional<std::optional<double>> stored;
    bool removed = false;
    try {
        const API::Raw r =
            co_await API::shared().write(QStringLiteral("/api/settings"), "POST", QJsonValue(body), API::Expect::object);
        const J limit = r.json[kLimit];
        stored = limit.raw && (limit.raw->isDouble() || limit.raw->isString()) ? limit.num() : std::nullopt;
        removed = limit.missing();
        turn->setHeld(*stored);
    } catch (...) {
    }
    const std::optional<std::optional<double>> held = turn->held();
    turn.reset();
    if (!self) co_return;
    // Left with the account it was made under: nothing of it is filed or told.
    if (store_.left(under)) {
        Q_EMIT changed();
        co_return;
    }
    if (stored) {
        limitDecided_ = *stored;
        if (settings_) settings_->dailyLimit = *stored;
    } else if (held) {
        limitDecided_ = *held;
    }
    Q_EMIT changed();
    if (stored)
        store_.notify(removed ? L("Limit removed") : L("Limit saved"));
    else
        store_.notify(L("Could not save"), std::nullopt, false);
}

}  // namespace tavlen
