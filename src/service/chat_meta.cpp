/*
 * Turns the service's JSON into chat records and hashes them. A reply body is parsed, its list
 * taken out and each element decoded in turn; an exception from any of them abandons the partly
 * built list.
 */
#include "service/chat_meta.h"

#include <QJsonArray>

#include "service/outside_words.h"
#include "service/record_decoding.h"

namespace tavlen {

QString ChatMeta::shownTitle(const QString& title) {
    return OutsideWords::shown(title, OutsideWords::Lines::join);
}

// Our overloads below hide the library's for built-in types otherwise.
using ::qHash;

using namespace RecordDecoding;

ChatMeta ChatMeta::decode(const QJsonValue& value) {
    const QJsonObject o = object(value, "chat");
    ChatMeta c;
    c.id = reqString(o, "id");
    c.title = reqString(o, "title");
    c.createdAt = optNumber(o, "createdAt");
    c.updatedAt = optNumber(o, "updatedAt");
    return c;
}

QList<ChatMeta> ChatMeta::decodeList(const QByteArray& body) {
    const QJsonObject o = object(parse(body), "chats list");
    const QJsonValue items = o.value(QLatin1String("items"));
    // A missing member reads as undefined, so it ends here too.
    if (!items.isArray()) throw DecodingError(QStringLiteral("member \"items\" is not an array"));
    QList<ChatMeta> out;
    for (const QJsonValue& v : items.toArray()) out.append(decode(v));
    return out;
}

size_t qHash(const ChatMeta& c, size_t seed) {
    seed = qHash(c.id, seed);
    seed = qHash(c.title, seed);
    // An absent time mixes in a constant, so both times always advance the seed. The hash covers
    // the same four fields as the defaulted equality.
    seed = c.createdAt ? qHash(*c.createdAt, seed) : qHash(0x9e3779b9u, seed);
    return c.updatedAt ? qHash(*c.updatedAt, seed) : qHash(0x9e3779b9u, seed);
}

}  // namespace tavlen
