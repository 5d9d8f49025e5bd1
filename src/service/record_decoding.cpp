#include "service/record_decoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace tavlen {

namespace RecordDecoding {

namespace {

[[noreturn]] void fail(const char* key, const char* expected) {
    throw DecodingError(QStringLiteral("member \"%1\" is not %2").arg(QLatin1String(key), QLatin1String(expected)));
}

// The member, or none when it is missing or null.
std::optional<QJsonValue> member(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    return v;
}

}  // namespace

QJsonObject object(const QJsonValue& value, const char* what) {
    if (!value.isObject()) throw DecodingError(QStringLiteral("%1 is not a JSON object").arg(QLatin1String(what)));
    return value.toObject();
}

std::optional<QString> optString(const QJsonObject& o, const char* key) {
    const auto v = member(o, key);
    if (!v) return std::nullopt;
    if (!v->isString()) fail(key, "a string");
    return v->toString();
}

std::optional<double> optNumber(const QJsonObject& o, const char* key) {
    const auto v = member(o, key);
    if (!v) return std::nullopt;
    if (!v->isDouble()) fail(key, "a number");
    return v->toDouble();
}

std::optional<bool> optBool(const QJsonObject& o, const char* key) {
    const auto v = member(o, key);
    if (!v) return std::nullopt;
    if (!v->isBool()) fail(key, "a boolean");
    return v->toBool();
}

std::optional<qint64> optInteger(const QJsonObject& o, const char* key) {
    const auto v = member(o, key);
    if (!v) return std::nullopt;
    if (!v->isDouble()) fail(key, "a number");
    const double d = v->toDouble();
    // 2.5 fails because trunc gives 2; 1e300 is whole but exceeds the bound of 2^53, which also
    // keeps the cast below within qint64's range.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.007199254740992e15) fail(key, "a whole number");
    return qint64(d);
}

QString reqString(const QJsonObject& o, const char* key) {
    // Does without member(): a missing or null value is no string either, so it fails with the
    // same message as a wrong kind.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) fail(key, "a string");
    return v.toString();
}

QJsonValue parse(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        throw DecodingError(QStringLiteral("the reply is not JSON: %1").arg(error.errorString()));
    // A document's top is an object or an array, so what is not an object here is an array.
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

}  // namespace RecordDecoding

}  // namespace tavlen
