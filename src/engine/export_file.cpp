/*
 * Collects an account's data from the service and turns it into one JSON document with a file
 * name. gather() starts three required requests, fetches the keys while they run, and waits for
 * all of them before it either fails or reads the listed chats one after another. The replies then
 * go through build(), which picks and reshapes their members, and the resulting object is written
 * as text. A failed keys or chat request is noted in the result instead of ending the run.
 */
#include "engine/export_file.h"

#include <QJsonArray>
#include <exception>

#include "service/api.h"
#include "service/json.h"
#include "engine/pretty_json.h"

namespace tavlen {

namespace {

// A number as a JSON value; one that is not finite stays out as null.
QJsonValue exportNumber(double d) {
    return std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
}

// Copies three members under the file's own names, so anything else in a key's entry stays out of
// the export.
QJsonObject exportKey(const J& item) {
    QJsonObject o;
    o.insert(QString("key"), item["key_prefix"].str(QString()));
    o.insert(QString("balance_tokens"), exportNumber(item["balance"].num(0)));
    o.insert(QString("in_use"), item["selected"].boolean());
    return o;
}

// The session's id is left out of the file; an entry that is not an object becomes an empty one,
// so the number of sessions stays the same.
QJsonObject exportSession(const QJsonValue& v) {
    QJsonObject o = v.isObject() ? v.toObject() : QJsonObject();
    o.remove(QString("id"));
    return o;
}

// The list entry of a chat whose messages could not be read.
QJsonObject exportUnreadChat(const QJsonValue& entry) {
    QJsonObject o = entry.isObject() ? entry.toObject() : QJsonObject();
    o.insert(QString("messages"), QJsonValue::Null);
    return o;
}

// The path is taken by value because the coroutine goes on after the caller's temporary string is
// gone.
QCoro::Task<API::Raw> exportGet(API& api, QString path) {
    co_return co_await api.load(std::move(path));
}

}  // namespace

QString ExportFile::fileName(const QDateTime& at) {
    // The ISO form starts with the date, so the first ten characters of 2031-04-09T23:10:00Z give
    // 2031-04-09.
    return QString("tavlen-data-") + at.toUTC().toString(Qt::ISODate).left(10) + QString(".json");
}

QJsonObject ExportFile::build(const QJsonValue& security, const QJsonValue& memory,
                              const std::optional<QJsonArray>& keys, const QJsonArray& chats, const QDateTime& at) {
    const J sec(security);
    QJsonObject o;
    o.insert(QString("chats"), chats);
    o.insert(QString("exported_at"), at.toUTC().toString(QString("yyyy-MM-dd'T'HH:mm:ss'Z'")));
    if (keys) {
        QJsonArray out;
        for (const QJsonValue& v : *keys) out.append(exportKey(J(v)));
        o.insert(QString("keys"), out);
    } else {
        o.insert(QString("keys"), QJsonValue::Null);
    }
    o.insert(QString("memory"), J(memory)["text"].str(QString()));
    // A missing profile is written as null, while missing sign-ins below become an empty list.
    o.insert(QString("profile"), sec["profile"].raw.value_or(QJsonValue(QJsonValue::Null)));
    QJsonArray sessions;
    for (const J& s : sec["sessions"].array()) sessions.append(exportSession(s.raw.value_or(QJsonValue())));
    o.insert(QString("sessions"), sessions);
    o.insert(QString("sign_ins"), sec["logins"].raw.value_or(QJsonValue(QJsonArray())));
    return o;
}

QCoro::Task<ExportFile> ExportFile::gather(API& api, std::function<QDateTime()> now) {
    if (!now) now = [] { return QDateTime::currentDateTimeUtc(); };
    // The three needed parts start together; the keys go meanwhile.
    QCoro::Task<API::Raw> secTask = exportGet(api, QString("/api/account/security"));
    QCoro::Task<API::Raw> memTask = exportGet(api, QString("/api/memory"));
    QCoro::Task<API::Raw> listTask = exportGet(api, QString("/api/chats"));

    std::optional<QJsonArray> keys;
    try {
        const API::Raw r = co_await api.load(QString("/api/account/keys"));
        const J items = r.json["items"];
        // A reply that arrived without a list of items counts as no keys, written as []; only an
        // exception leads to null.
        keys = items.raw && items.raw->isArray() ? items.raw->toArray() : QJsonArray();
    } catch (...) {
        keys.reset();
    }

    // Every child is awaited, failed or not, so nothing of the run outlives it.
    std::exception_ptr failure;
    API::Raw sec, mem, list;
    try {
        sec = co_await std::move(secTask);
    } catch (...) {
        // Kept for later, since co_await is not allowed inside a catch block and the remaining
        // tasks still have to be awaited. With several failures, the first in this order of
        // waiting is the one thrown.
        failure = std::current_exception();
    }
    try {
        mem = co_await std::move(memTask);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    try {
        list = co_await std::move(listTask);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);

    ExportFile file;
    file.unreadKeys = !keys.has_value();
    QJsonArray chats;
    for (const J& entry : list.json["items"].array()) {
        const QJsonValue entryValue = entry.raw.value_or(QJsonValue());
        std::optional<QJsonValue> reply;
        try {
            // An id that is missing or would change the path makes no request.
            const QString path = QString("/api/chats/") + API::segment(entry["id"].str(QString()));
            const API::Raw r = co_await api.callRaw(path, "GET", std::nullopt);
            // A reply without JSON leaves `reply` empty, so the chat is counted as unread like one
            // whose request threw.
            if (r.json.raw) reply = *r.json.raw;
        } catch (...) {
            reply.reset();
        }
        if (reply) {
            chats.append(*reply);
        } else {
            chats.append(exportUnreadChat(entryValue));
            ++file.unreadChats;
        }
    }

    const QJsonObject object =
        build(sec.json.raw.value_or(QJsonValue()), mem.json.raw.value_or(QJsonValue()), keys, chats, now());
    file.data = PrettyJson::write(object);
    file.name = fileName(now());
    co_return file;
}

}  // namespace tavlen
