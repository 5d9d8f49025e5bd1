#include "state/ext_record.h"

#include <QPointer>
#include <QRandomGenerator>
#include <exception>
#include <vector>

#include "engine/open_writes.h"
#include "service/api.h"
#include "service/api_error.h"
#include "service/cabinet.h"
#include "service/outside_words.h"
#include "state/store.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// How one skill or connector request of a plugin switch ended.
struct ExtChildOutcome {
    std::exception_ptr error;
};

// What the user calls the record: its own name (a skill of theirs, a
// connector they added), else the catalog's.
QString extensionName(const QString& id, const std::optional<ExtItem>& shown) {
    if (shown && !shown->text(QStringLiteral("name")).trimmed().isEmpty())
        return shown->text(QStringLiteral("name")).simplified();
    const Cabinet& cab = Cabinet::shared();
    for (const Cabinet::Plugin& p : cab.plugins)
        if (p.id == id) return p.name;
    for (const Cabinet::Skill& s : cab.skills)
        if (s.id == id) return s.name;
    for (const Cabinet::Connector& c : cab.connectors)
        if (c.id == id) return c.name;
    return id;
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

class ExtRecord::Batch {
public:
    explicit Batch(ExtRecord* record) : record_(record) {
        if (record->batches_++ == 0) record->batchMark_ = record->line_.mark();
    }
    ~Batch() {
        if (!record_ || --record_->batches_ > 0) return;
        Q_EMIT record_->actionEnded();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    QPointer<ExtRecord> record_;
};

ExtRecord::ExtRecord(QObject* parent) : QObject(parent), era_(OpenWrites::instance().era()) {}

std::optional<ExtItem> ExtRecord::item(const QString& id) const {
    fresh();
    const auto it = items_.constFind(id);
    if (it == items_.constEnd()) return std::nullopt;
    return *it;
}

void ExtRecord::fresh() const {
    if (OpenWrites::instance().current(era_)) return;
    era_ = OpenWrites::instance().era();
    items_.clear();
    auth_.clear();
    shown_.clear();
    chosenAt_.clear();
}

void ExtRecord::forget() {
    fresh();
}

bool ExtRecord::holding(const QString& id) const {
    return batches_ > 0 && !chosenSince(id, batchMark_);
}

ExtRecord::Line::Turn ExtRecord::take(const QString& id, bool own) {
    fresh();
    const std::optional<ExtItem> now = item(id);
    shown_.insert(id, now);
    Line::Turn turn = line_.take(
        id, now, L("the extension {name}", {{"name", QStringLiteral("«") + extensionName(id, now) + QStringLiteral("»")}}));
    if (own) chosenAt_.insert(id, line_.mark());
    return turn;
}

void ExtRecord::file(const QString& id, const std::optional<ExtItem>& item) {
    fresh();
    shown_.insert(id, item);
    const auto held = items_.constFind(id);
    if (item) {
        logError(*item, held != items_.constEnd() ? &*held : nullptr);
        items_.insert(id, *item);
    } else {
        items_.remove(id);
    }
    Q_EMIT filed(id);
}

QString ExtRecord::newId(const QString& prefix) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString out = prefix + QLatin1Char('-');
    for (int i = 0; i < 8; ++i) out += QLatin1Char(kChars[QRandomGenerator::system()->bounded(36)]);
    return out;
}

QString ExtRecord::path(const QString& id) {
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

QCoro::Task<ExtRecord::Read> ExtRecord::load() {
    // Asked while the account changes: neither account's list is read; the
    // next account's window asks again.
    if (const auto* store = qobject_cast<const Store*>(parent()); store && !store->takesWork()) co_return Read::stale;
    fresh();
    const quint64 gen = ++loadGen_;
    // A list of an account left is not this account's.
    const quint64 era = OpenWrites::instance().era();
    // A write on its way now, or taken from here on, may reach the service
    // after it has read the list: its record is shown as the writes decide,
    // not as listed.
    const Line::Asked asked = line_.ask();
    QPointer<ExtRecord> self(this);
    API::Raw reply;
    bool ok = true;
    try {
        QCoro::Task<API::Raw> call = API::shared().load(QStringLiteral("/api/extensions"));
        reply = co_await std::move(call);
    } catch (...) {
        ok = false;
    }
    if (!self) co_return Read::stale;
    if (!OpenWrites::instance().current(era)) co_return Read::left;
    if (gen != loadGen_) co_return Read::stale;
    if (!ok) co_return Read::failed;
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
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) {
        if (!line_.decided(asked, it.key())) continue;
        if (*it)
            items.insert(it.key(), **it);
        else
            items.remove(it.key());
    }
    items_ = items;
    auth_ = auth;
    Q_EMIT listed();
    co_return Read::listed;
}

QCoro::Task<std::optional<ExtItem>> ExtRecord::send(Line::Turn& turn, QString id, QByteArray method,
                                                    std::optional<QJsonObject> body) {
    QPointer<ExtRecord> self(this);
    const QString where = path(id);
    // Left behind with the account it was made under: nothing is filed.
    if (!co_await turn.ready()) co_return turn.held();
    API::Raw reply;
    std::exception_ptr failed;
    try {
        if (body) {
            QCoro::Task<API::Raw> call = API::shared().write(where, method, QJsonValue(*body), API::Expect::object);
            reply = co_await std::move(call);
        } else {
            QCoro::Task<void> call = API::shared().write(where, method, std::nullopt);
            co_await std::move(call);
        }
    } catch (...) {
        failed = std::current_exception();
    }
    // The account was left while the write was out: its reply, whatever it
    // says, is the left account's, and no one here takes it.
    if (!self || !turn.current()) co_return std::nullopt;
    if (failed) {
        if (turn.newest()) file(id, turn.held());
        std::rethrow_exception(failed);
    }
    std::optional<ExtItem> it;
    if (body) {
        it = ExtItem::from(reply.json);
        // A reply without an id is filed under the id that was stored, never
        // under the empty id, where it would stand for no record at all.
        if (it->id.isEmpty()) it->id = id;
    }
    if (!it || it->id == id) turn.setHeld(it);
    if (turn.newest()) file(it ? it->id : id, it);
    co_return it;
}

QCoro::Task<ExtItem> ExtRecord::putAs(QString id, QJsonObject body, bool own) {
    Line::Turn turn = take(id, own);
    QCoro::Task<std::optional<ExtItem>> call = send(turn, id, QByteArrayLiteral("PUT"), std::move(body));
    const std::optional<ExtItem> it = co_await std::move(call);
    if (it) co_return *it;
    // Dropped with the account it was made under: nothing was written.
    ExtItem none;
    none.id = id;
    co_return none;
}

QCoro::Task<ExtItem> ExtRecord::put(QString id, QJsonObject body) {
    QCoro::Task<ExtItem> call = putAs(id, std::move(body), true);
    const ExtItem it = co_await std::move(call);
    co_return it;
}

QCoro::Task<void> ExtRecord::setEnabled(QString id, QString kind, bool on) {
    Line::Turn turn = take(id);
    if (std::optional<ExtItem> now = item(id)) {
        now->enabled = on;
        file(id, now);
    }
    const QJsonObject body{{QStringLiteral("kind"), kind}, {QStringLiteral("enabled"), on}};
    std::exception_ptr failed;
    try {
        QCoro::Task<std::optional<ExtItem>> call = send(turn, id, QByteArrayLiteral("PUT"), body);
        co_await std::move(call);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed && turn.newest()) std::rethrow_exception(failed);
}

QCoro::Task<void> ExtRecord::remove(QString id) {
    Line::Turn turn = take(id);
    QCoro::Task<std::optional<ExtItem>> call = send(turn, id, QByteArrayLiteral("DELETE"), std::nullopt);
    co_await std::move(call);
}

QCoro::Task<void> ExtRecord::refresh(QString id) {
    QPointer<ExtRecord> self(this);
    std::exception_ptr refused;
    try {
        QCoro::Task<void> call = API::shared().write(path(id) + QStringLiteral("/refresh"), "POST", std::nullopt);
        co_await std::move(call);
    } catch (...) {
        refused = std::current_exception();
    }
    if (self) {
        QCoro::Task<Read> again = load();
        co_await std::move(again);
    }
    if (refused) std::rethrow_exception(refused);
}

QCoro::Task<void> ExtRecord::setPlugin(QString id, bool on) {
    const Cabinet& cab = Cabinet::shared();
    const Cabinet::Plugin* plugin = nullptr;
    for (const Cabinet::Plugin& p : cab.plugins)
        if (p.id == id) plugin = &p;
    if (!plugin) co_return;
    QPointer<ExtRecord> self(this);
    // A skill or connector the user switches itself after this is a newer
    // choice, which the plugin's switch leaves as it is.
    const Line::Asked asked = line_.ask();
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
    if (!self || !OpenWrites::instance().current(era)) co_return;

    QList<const Cabinet::Plugin*> others;
    for (const Cabinet::Plugin& p : cab.plugins) {
        const auto rec = item(p.id);
        if (p.id != id && rec && rec->enabled) others << &p;
    }
    auto sharedWith = [&](const QString& child, bool skill) {
        for (const Cabinet::Plugin* p : others)
            if ((skill ? p->skills : p->connectors).contains(child)) return true;
        return false;
    };
    QList<std::pair<QString, QString>> children;  // (id, kind)
    for (const QString& s : plugin->skills) {
        if (chosenSince(s, asked.mark)) continue;
        if (on || !sharedWith(s, true)) children.append({s, QStringLiteral("skill")});
    }
    for (const QString& c : plugin->connectors) {
        if (chosenSince(c, asked.mark)) continue;
        const auto rec = item(c);
        if (!on && (sharedWith(c, false) || (rec && rec->connected))) continue;
        children.append({c, QStringLiteral("connector")});
    }

    // The children run side by side; each files its own reply as it comes.
    std::vector<QCoro::Task<ExtChildOutcome>> tasks;
    for (const auto& [child, kind] : children) {
        tasks.push_back([](ExtRecord* record, QString child, QString kind, bool on) -> QCoro::Task<ExtChildOutcome> {
            try {
                const QJsonObject body{{QStringLiteral("kind"), kind}, {QStringLiteral("enabled"), on}};
                QCoro::Task<ExtItem> put = record->putAs(child, body, false);
                co_await std::move(put);
            } catch (...) {
                co_return ExtChildOutcome{std::current_exception()};
            }
            co_return ExtChildOutcome{};
        }(this, child, kind, on));
    }
    std::exception_ptr first;
    for (auto& t : tasks) {
        const ExtChildOutcome o = co_await std::move(t);
        if (o.error && !first) first = o.error;
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace tavlen
