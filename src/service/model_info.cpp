/*
 * Turns the service's JSON for models into values, gives the texts a screen shows of them, and
 * hashes them. The list decoder passes each array element through the single-model decoder, so an
 * exception from any step leaves without a partial result. The hashes pass one seed from member to
 * member, covering the same members as the defaulted equality.
 */
#include "service/model_info.h"

#include <QJsonArray>

#include "service/outside_words.h"
#include "service/record_decoding.h"

namespace tavlen {

// Our overloads below hide the library's for built-in types otherwise.
using ::qHash;

using namespace RecordDecoding;

namespace {

size_t hashOpt(const std::optional<double>& v, size_t seed) {
    return v ? qHash(*v, seed) : qHash(0x9e3779b9u, seed);
}
// An absent string is hashed as a fixed number, not skipped, since it compares unequal to an empty
// one.
size_t hashOpt(const std::optional<QString>& v, size_t seed) {
    return v ? qHash(*v, seed) : qHash(0x7f4a7c15u, seed);
}

}  // namespace

ModelInfo::Multipliers ModelInfo::Multipliers::decode(const QJsonValue& value) {
    const QJsonObject o = object(value, "multipliers");
    Multipliers m;
    m.input = optNumber(o, "input");
    m.output = optNumber(o, "output");
    m.cache_read = optNumber(o, "cache_read");
    m.cache_write = optNumber(o, "cache_write");
    return m;
}

ModelInfo ModelInfo::decode(const QJsonValue& value) {
    const QJsonObject o = object(value, "model");
    ModelInfo m;
    m.id = reqString(o, "id");
    m.display_name = optString(o, "display_name");
    m.provider = optString(o, "provider");
    m.multipliers = optRecord<Multipliers>(o, "multipliers");
    m.provider_name = optString(o, "provider_name");
    return m;
}

QString ModelInfo::shownId() const {
    return OutsideWords::shown(id, OutsideWords::Lines::join);
}

QString ModelInfo::shownName() const {
    // A display name of just a tab becomes a space, is trimmed to nothing and gives way to the id.
    const QString name = OutsideWords::shown(display_name.value_or(QString()), OutsideWords::Lines::join);
    return name.isEmpty() ? shownId() : name;
}

QList<ModelInfo> ModelInfo::decodeList(const QByteArray& body) {
    const QJsonObject o = object(parse(body), "models list");
    const QJsonValue data = o.value(QLatin1String("data"));
    // A missing member reads as undefined and fails here too; an empty array passes and gives an
    // empty list.
    if (!data.isArray()) throw DecodingError(QStringLiteral("member \"data\" is not an array"));
    QList<ModelInfo> out;
    for (const QJsonValue& v : data.toArray()) out.append(decode(v));
    return out;
}

size_t qHash(const ModelInfo::Multipliers& m, size_t seed) {
    seed = hashOpt(m.input, seed);
    seed = hashOpt(m.output, seed);
    seed = hashOpt(m.cache_read, seed);
    return hashOpt(m.cache_write, seed);
}

size_t qHash(const ModelInfo& m, size_t seed) {
    seed = qHash(m.id, seed);
    seed = hashOpt(m.display_name, seed);
    seed = hashOpt(m.provider, seed);
    // Absent multipliers differ from a record whose four factors are all absent, so they take a
    // number of their own.
    seed = m.multipliers ? qHash(*m.multipliers, seed) : qHash(0x2545f491u, seed);
    return hashOpt(m.provider_name, seed);
}

}  // namespace tavlen
