#include "extensions/ext_store.h"

#include <QPointer>
#include <QRandomGenerator>
#include <exception>
#include <memory>
#include <vector>

#include "service/api.h"
#include "service/api_error.h"
#include "service/cabinet.h"
#include "service/outside_words.h"

namespace tavlen {

namespace {
// How one skill or connector request of a plugin switch ended.
struct ExtChildOutcome {
    std::exception_ptr error;
};
}  // namespace

ExtStore::ExtStore(QObject* parent) : QObject(parent) {
    // Whichever showing of the page asked for a write, this one shows what it decided.
    connect(&ExtWrites::shared(), &ExtWrites::filed, this,
            [this](const QString& id) { setItem(id, ExtWrites::shared().shown(id)); });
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
// A connector's error is its own account of why it does not answer: the
// sheet shows a few lines of it, the log all of it, once for each new text.
void logError(const ExtItem& now, const ExtItem* before) {
    const std::optional<QString> error = now.data["error"].str();
    if (!error || (before && before->data["error"].str() == error)) return;
    qWarning("[tavlen] the connector %s reports: %s", qUtf8Printable(OutsideWords::logged(now.id)),
             qUtf8Printable(OutsideWords::logged(*error)));
}
}  // namespace

class ExtStore::Batch {
public:
    explicit Batch(ExtStore* store) : store_(store) {
        if (store->batches_++ == 0) store->batchMark_ = ExtWrites::shared().mark();
    }
    ~Batch() {
        if (!store_ || --store_->batches_ > 0 || !store_->untold_) return;
        store_->untold_ = false;
        Q_EMIT store_->changed();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    QPointer<ExtStore> store_;
};

void ExtStore::setItem(const QString& id, const std::optional<ExtItem>& item) {
    const auto held = items_.constFind(id);
    // The reply that confirms what was shown before it (a switch's new
    // state) changes nothing a view shows.
    if (item ? held != items_.constEnd() && sameRecord(*held, *item) : held == items_.constEnd()) return;
    if (item) logError(*item, held != items_.constEnd() ? &*held : nullptr);
    if (item)
        items_.insert(id, *item);
    else
        items_.remove(id);
    // A switch the user flips while an action runs moves at once, not when
    // the action's last record is in.
    if (batches_ > 0 && !ExtWrites::shared().chosenSince(id, batchMark_)) {
        untold_ = true;
        return;
    }
    Q_EMIT changed();
}

QString ExtStore::newId(const QString& prefix) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString out = prefix + QLatin1Char('-');
    for (int i = 0; i < 8; ++i) out += QLatin1Char(kChars[QRandomGenerator::system()->bounded(36)]);
    return out;
}

QString ExtStore::path(const QString& id) {
    // An empty id would address the whole collection instead of one record.
    if (id.isEmpty()) throw APIError::server(QStringLiteral("invalid_id"), 400);
    QString out = QStringLiteral("/api/extensions/");
    const QList<uint> points = id.toUcs4();
    for (const uint cp : points) {
        const QChar::Category c = QChar::category(char32_t(cp));
        const bool keep = QChar::isLetterOrNumber(char32_t(cp)) || c == QChar::Mark_NonSpacing ||
                          c == QChar::Mark_SpacingCombining || c == QChar::Mark_Enclosing || cp == '-' || cp == '_';
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
        if (keep) {
            out += one;
            continue;
        }
        for (const char b : one.toUtf8())
            out += QStringLiteral("%%1").arg(uint(uchar(b)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QCoro::Task<void> ExtStore::load() {
    const quint64 gen = ++loadGen_;
    // A list of an account left is not this account's.
    const quint64 era = OpenWrites::instance().era();
    const ExtWrites& writes = ExtWrites::shared();
    // A write on its way now, or taken from here on, may reach the service
    // after it has read the list: its record is shown as the writes decide,
    // not as listed.
    const ExtWrites::Line::Asked asked = writes.ask();
    QPointer<ExtStore> self(this);
    API::Raw reply;
    bool ok = true;
    try {
        reply = co_await API::shared().load(QStringLiteral("/api/extensions"));
    } catch (...) {
        ok = false;
    }
    if (!self || gen != loadGen_) co_return;
    if (!OpenWrites::instance().current(era)) {
        // This store shows the account signed in now: it asks again.
        self->load();
        co_return;
    }
    if (ok) {
        QMap<QString, ExtItem> items;
        for (const J& j : reply.json["items"].array()) {
            ExtItem it = ExtItem::from(j);
            if (items.contains(it.id)) continue;
            const auto held = items_.constFind(it.id);
            logError(it, held != items_.constEnd() ? &*held : nullptr);
            items.insert(it.id, it);
        }
        QMap<QString, QStringList> auth;
        for (const auto& [key, value] : reply.json["catalog"].object()) {
            QStringList methods;
            for (const J& m : value["auth"].array()) methods << m.str(QString());
            auth.insert(key, methods);
        }
        for (const QString& id : writes.decided(asked)) {
            if (const auto shown = writes.shown(id))
                items.insert(id, *shown);
            else
                items.remove(id);
        }
        items_ = items;
        auth_ = auth;
        everLoaded_ = true;
    }
    failed_ = !ok && !everLoaded_;
    loaded_ = true;
    Q_EMIT changed();
}

QCoro::Task<ExtItem> ExtStore::putAs(QString id, QJsonObject body, std::optional<ExtItem> shown, bool own) {
    ExtWrites& writes = ExtWrites::shared();
    ExtWrites::Line::Turn turn = writes.take(id, shown, own);
    QCoro::Task<std::optional<ExtItem>> call = writes.send(turn, id, QByteArrayLiteral("PUT"), std::move(body));
    const std::optional<ExtItem> it = co_await std::move(call);
    if (it) co_return *it;
    // Dropped with the account it was made under: nothing was written.
    ExtItem none;
    none.id = id;
    co_return none;
}

QCoro::Task<ExtItem> ExtStore::put(QString id, QJsonObject body) {
    std::optional<ExtItem> shown = item(id);
    QCoro::Task<ExtItem> call = putAs(id, std::move(body), std::move(shown), true);
    const ExtItem it = co_await std::move(call);
    co_return it;
}

QCoro::Task<void> ExtStore::setEnabled(QString id, QString kind, bool on) {
    ExtWrites& writes = ExtWrites::shared();
    ExtWrites::Line::Turn turn = writes.take(id, item(id));
    if (std::optional<ExtItem> now = item(id)) {
        now->enabled = on;
        writes.show(id, now);
    }
    const QJsonObject body{{QStringLiteral("kind"), kind}, {QStringLiteral("enabled"), on}};
    std::exception_ptr failed;
    try {
        QCoro::Task<std::optional<ExtItem>> call = writes.send(turn, id, QByteArrayLiteral("PUT"), body);
        co_await std::move(call);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed && turn.newest()) std::rethrow_exception(failed);
}

QCoro::Task<void> ExtStore::remove(QString id) {
    ExtWrites& writes = ExtWrites::shared();
    ExtWrites::Line::Turn turn = writes.take(id, item(id));
    QCoro::Task<std::optional<ExtItem>> call = writes.send(turn, id, QByteArrayLiteral("DELETE"), std::nullopt);
    co_await std::move(call);
}

QCoro::Task<void> ExtStore::refresh(QString id) {
    QPointer<ExtStore> self(this);
    std::exception_ptr refused;
    try {
        co_await API::shared().write(path(id) + QStringLiteral("/refresh"), "POST", std::nullopt);
    } catch (...) {
        refused = std::current_exception();
    }
    if (self) co_await load();
    if (refused) std::rethrow_exception(refused);
}

QCoro::Task<void> ExtStore::setPlugin(QString id, bool on) {
    const Cabinet& cab = Cabinet::shared();
    const Cabinet::Plugin* plugin = nullptr;
    for (const Cabinet::Plugin& p : cab.plugins)
        if (p.id == id) plugin = &p;
    if (!plugin) co_return;
    QPointer<ExtStore> self(this);
    const ExtWrites& writes = ExtWrites::shared();
    // A skill or connector the user switches itself after this is a newer
    // choice, which the plugin's switch leaves as it is.
    const ExtWrites::Line::Asked asked = writes.ask();
    // What the records show now, for when the page goes before the reply:
    // the user's choice still reaches the skills and connectors.
    const QMap<QString, ExtItem> seen = items_;
    const QJsonObject own{{QStringLiteral("kind"), QStringLiteral("plugin")}, {QStringLiteral("enabled"), on}};
    // The skills and connectors are the account's that switched the plugin:
    // left before the plugin's reply, none of them is written, under the
    // next account's key or under none.
    const quint64 era = OpenWrites::instance().era();
    QCoro::Task<ExtItem> call = put(id, own);
    // Begun once the plugin's own write is taken (a task runs up to its
    // first wait at once): that write is the action's, not a choice made
    // while it runs.
    const Batch batch(this);
    co_await std::move(call);
    if (!OpenWrites::instance().current(era)) co_return;
    const auto record = [&](const QString& x) -> std::optional<ExtItem> {
        if (self) return self->item(x);
        if (writes.decided(asked, x)) return writes.shown(x);
        const auto it = seen.constFind(x);
        if (it == seen.constEnd()) return std::nullopt;
        return *it;
    };

    QList<const Cabinet::Plugin*> others;
    for (const Cabinet::Plugin& p : cab.plugins) {
        const auto rec = record(p.id);
        if (p.id != id && rec && rec->enabled) others << &p;
    }
    auto sharedWith = [&](const QString& child, bool skill) {
        for (const Cabinet::Plugin* p : others)
            if ((skill ? p->skills : p->connectors).contains(child)) return true;
        return false;
    };
    QList<std::pair<QString, QString>> children;  // (id, kind)
    for (const QString& s : plugin->skills) {
        if (writes.chosenSince(s, asked.mark)) continue;
        if (on || !sharedWith(s, true)) children.append({s, QStringLiteral("skill")});
    }
    for (const QString& c : plugin->connectors) {
        if (writes.chosenSince(c, asked.mark)) continue;
        const auto rec = record(c);
        if (!on && (sharedWith(c, false) || (rec && rec->connected))) continue;
        children.append({c, QStringLiteral("connector")});
    }

    // The children run side by side; each files its own reply as it comes.
    std::vector<QCoro::Task<ExtChildOutcome>> tasks;
    for (const auto& [child, kind] : children) {
        tasks.push_back(
            [](QString child, QString kind, bool on, std::optional<ExtItem> shown) -> QCoro::Task<ExtChildOutcome> {
                try {
                    const QJsonObject body{{QStringLiteral("kind"), kind}, {QStringLiteral("enabled"), on}};
                    QCoro::Task<ExtItem> put = putAs(child, body, std::move(shown), false);
                    co_await std::move(put);
                } catch (...) {
                    co_return ExtChildOutcome{std::current_exception()};
                }
                co_return ExtChildOutcome{};
            }(child, kind, on, record(child)));
    }
    std::exception_ptr first;
    for (auto& t : tasks) {
        const ExtChildOutcome o = co_await std::move(t);
        if (o.error && !first) first = o.error;
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace tavlen
