#include "extensions/ext_writes.h"

#include <exception>

#include "extensions/ext_rules.h"
#include "extensions/ext_store.h"
#include "service/api.h"
#include "service/cabinet.h"
#include "service/translation.h"

namespace tavlen {

ExtWrites& ExtWrites::shared() {
    // Never destroyed: a write may still be on its way as the program ends.
    static ExtWrites* const writes = new ExtWrites;
    return *writes;
}

namespace {
// What the user calls the record: its own name (a skill of theirs, a
// connector they added), else the catalog's.
QString extensionName(const QString& id, const std::optional<ExtItem>& shown) {
    if (shown && !shown->text(QStringLiteral("name")).trimmed().isEmpty())
        return shown->text(QStringLiteral("name")).simplified();
    for (const Cabinet::Plugin& p : Cabinet::shared().plugins)
        if (p.id == id) return p.name;
    const QString skill = ExtPick::skillName(id);
    return skill != id ? skill : ExtPick::connectorName(id);
}
}  // namespace

void ExtWrites::fresh() const {
    if (OpenWrites::instance().current(era_)) return;
    era_ = OpenWrites::instance().era();
    shown_.clear();
    chosenAt_.clear();
}

ExtWrites::Line::Turn ExtWrites::take(const QString& id, const std::optional<ExtItem>& shown, bool own) {
    fresh();
    shown_.insert(id, shown);
    Line::Turn turn = line_.take(
        id, shown,
        L("the extension {name}", {{"name", QStringLiteral("«") + extensionName(id, shown) + QStringLiteral("»")}}));
    if (own) chosenAt_.insert(id, line_.mark());
    return turn;
}

void ExtWrites::show(const QString& id, const std::optional<ExtItem>& item) {
    file(id, item);
}

void ExtWrites::file(const QString& id, const std::optional<ExtItem>& item) {
    fresh();
    shown_.insert(id, item);
    Q_EMIT filed(id);
}

QStringList ExtWrites::decided(const Line::Asked& asked) const {
    fresh();
    QStringList out;
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it)
        if (line_.decided(asked, it.key())) out << it.key();
    return out;
}

QCoro::Task<std::optional<ExtItem>> ExtWrites::send(Line::Turn& turn, QString id, QByteArray method,
                                                    std::optional<QJsonObject> body) {
    const QString where = ExtStore::path(id);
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
    if (!turn.current()) co_return std::nullopt;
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

}  // namespace tavlen
