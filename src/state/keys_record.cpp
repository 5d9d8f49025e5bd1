#include "state/keys_record.h"

#include <QJsonObject>
#include <QPointer>

#include "engine/failure_text.h"
#include "service/api.h"
#include "service/reply_shape.h"
#include "service/translation.h"

namespace tavlen {

namespace {
// The one item of the line: every action changes the list as a whole.
const QString kKeys = QStringLiteral("keys");

// A list the card can show: "items" of key objects, each member of the kind
// the card reads it as. A key may leave members out (its row shows the
// defaults, and without an id offers no action); a list of anything else is
// a failure, never rows read out of nothing.
bool keysWellFormed(const J& reply) {
    const J items = reply["items"];
    if (items.missing() || !ReplyShape::objects(items)) return false;
    for (const J& k : items.array())
        if (!ReplyShape::figure(k["user_id"]) || !ReplyShape::text(k["key_prefix"]) ||
            !ReplyShape::figure(k["balance"]) || !ReplyShape::flag(k["usable"]) || !ReplyShape::flag(k["selected"]))
            return false;
    return true;
}
}  // namespace

KeysRecord::KeysRecord(Store& store) : QObject(&store), store_(store) {}

void KeysRecord::forget(bool keyOnly) {
    ++generation_;
    loading_ = false;
    if (keyOnly) return;
    ++action_;
    acting_ = false;
    keys_.reset();
    failed_ = false;
    readDropped_ = false;
    fresh_.reset();
    ++listVersion_;
    Q_EMIT changed();
}

QCoro::Task<void> KeysRecord::load() {
    QPointer<KeysRecord> self(this);
    const quint64 generation = ++generation_;
    const Store::Under under = store_.under();
    const Writes::Asked asked = writes_.ask();
    loading_ = true;
    std::optional<QList<J>> items;
    try {
        QCoro::Task<API::Raw> call = API::shared().load(QStringLiteral("/api/account/keys"));
        const API::Raw raw = co_await std::move(call);
        if (keysWellFormed(raw.json)) items = raw.json["items"].array();
    } catch (...) {
    }
    if (!self || generation != self->generation_) co_return;
    loading_ = false;
    // Asked under an account or a key left since: it lists nothing for this one.
    if (store_.left(under)) {
        Q_EMIT changed();
        co_return;
    }
    // A failed read keeps the list it had and says so.
    failed_ = !items;
    if (items) {
        // An action still out may have changed what the read lists: the list
        // shown stays, and is read again once the action has ended.
        if (keys_ && acting_ && writes_.decided(asked, kKeys)) {
            readDropped_ = true;
        } else {
            keys_ = std::move(items);
            ++listVersion_;
            readDropped_ = false;
        }
    }
    Q_EMIT changed();
}

void KeysRecord::select(qint64 userId) {
    begin(Kind::select, userId, QString());
}

void KeysRecord::link(const QString& text) {
    if (!text.isEmpty()) begin(Kind::link, 0, text);
}

void KeysRecord::unlink(qint64 userId) {
    begin(Kind::unlink, userId, QString());
}

void KeysRecord::reissue(qint64 userId) {
    begin(Kind::reissue, userId, QString());
}

void KeysRecord::begin(Kind kind, qint64 userId, QString text) {
    // A second tap while an action runs starts nothing.
    if (acting_) return;
    acting_ = true;
    ++action_;
    Q_EMIT changed();
    run(kind, userId, std::move(text));
}

void KeysRecord::ended(quint64 action) {
    if (action != action_) return;
    acting_ = false;
    Q_EMIT changed();
}

QCoro::Task<void> KeysRecord::run(Kind kind, qint64 userId, QString text) {
    QPointer<KeysRecord> self(this);
    const quint64 action = action_;
    if (kind == Kind::select) {
        // The chats' saves and the choices' writes go out under the key they
        // were made under, before the service answers with another.
        QCoro::Task<void> saves = store_.settleSaves(Store::Leaving::switchKey);
        co_await std::move(saves);
        if (!self || action != action_) co_return;
    }
    // Ended before the reply is told, so the card waits no more when it hears.
    std::optional<Writes::Turn> turn(writes_.take(kKeys, true, L("the keys")));
    if (!co_await turn->ready()) {
        turn.reset();
        if (self) ended(action);
        co_return;
    }
    const Store::Under under = store_.under();
    const QString seg = API::segment(QString::number(userId));
    std::optional<QString> failure;
    std::optional<QString> issued;
    // Each call is named before it is awaited: a temporary built inside a
    // co_await is destroyed twice by the compiler we build with.
    try {
        switch (kind) {
            case Kind::select: {
                QCoro::Task<void> call = API::shared().write(QStringLiteral("/api/account/keys/select"), "POST",
                                                             QJsonValue(QJsonObject{{"user_id", userId}}));
                co_await std::move(call);
                break;
            }
            case Kind::link: {
                QCoro::Task<void> call = API::shared().write(QStringLiteral("/api/account/keys"), "POST",
                                                             QJsonValue(QJsonObject{{"key", text}}));
                co_await std::move(call);
                break;
            }
            case Kind::unlink: {
                QCoro::Task<void> call =
                    API::shared().write(QStringLiteral("/api/account/keys/") + seg, "DELETE", std::nullopt);
                co_await std::move(call);
                break;
            }
            case Kind::reissue: {
                QCoro::Task<API::Raw> call =
                    API::shared().write(QStringLiteral("/api/account/keys/") + seg + QStringLiteral("/reissue"), "POST",
                                        std::nullopt, API::Expect::object);
                const API::Raw raw = co_await std::move(call);
                issued = raw.json["api_key"].str().value_or(QString());
                break;
            }
        }
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    turn.reset();
    if (!self) co_return;
    // Left with the account it was made under: nothing of it is filed, told
    // or restarted (the leaving ended the action for the card).
    if (store_.left(under) || action != action_) {
        Q_EMIT changed();
        co_return;
    }
    if (failure) {
        ended(action);
        store_.notify(QString::fromUtf8("Не получилось"), *failure, false);
        if (readDropped_) load();
        co_return;
    }
    switch (kind) {
        case Kind::select:
            store_.notify(L("Key switched"));
            break;
        case Kind::link:
            Q_EMIT linked();
            store_.notify(L("Key linked"));
            break;
        case Kind::unlink:
            store_.notify(L("Key unlinked"));
            break;
        case Kind::reissue:
            // No notice and no restart while the key is shown: a restart
            // rebuilds the window, and with it would go the one sight of it.
            fresh_ = issued;
            freshUnder_ = under;
            ended(action);
            Q_EMIT reissued();
            co_return;
    }
    // The whole window follows the key that pays now.
    QCoro::Task<void> restarted = restart(under);
    co_await std::move(restarted);
    if (self) ended(action);
}

void KeysRecord::putAway() {
    if (!fresh_) return;
    fresh_.reset();
    restart(freshUnder_);
}

QCoro::Task<void> KeysRecord::restart(Store::Under under) {
    QPointer<KeysRecord> self(this);
    if (store_.left(under)) co_return;
    // The restart builds the window anew, and its card starts from the list
    // the restart reads, as a card made anew does: the list and the action
    // are let go here unannounced, since the screen that goes keeps what it
    // showed until it is gone. A read still out is of the list before.
    keys_.reset();
    ++listVersion_;
    failed_ = false;
    readDropped_ = false;
    acting_ = false;
    const quint64 generation = ++generation_;
    QCoro::Task<void> started = store_.start();
    co_await std::move(started);
    if (!self) co_return;
    // No card asked for the list meanwhile (none was built again): read it.
    if (generation == generation_) {
        QCoro::Task<void> read = load();
        co_await std::move(read);
    }
}

}  // namespace tavlen
