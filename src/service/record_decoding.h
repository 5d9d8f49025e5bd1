#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "service/decoding_error.h"

namespace tavlen {

// Strict readers for the records: a missing or null member is absent, a
// member of another JSON kind fails the whole record. No conversion between
// kinds is made.
namespace RecordDecoding {

QJsonObject object(const QJsonValue& value, const char* what);

std::optional<QString> optString(const QJsonObject& o, const char* key);
std::optional<double> optNumber(const QJsonObject& o, const char* key);
std::optional<bool> optBool(const QJsonObject& o, const char* key);
// A whole number that fits in 64 bits; 2.5 or 1e300 fail.
std::optional<qint64> optInteger(const QJsonObject& o, const char* key);

QString reqString(const QJsonObject& o, const char* key);

// A nested record of type R (decoded by R::decode), absent when the member
// is missing or null.
template <class R>
std::optional<R> optRecord(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    return R::decode(v);
}

// Parses a reply body into its top-level value; a body that is not JSON fails.
QJsonValue parse(const QByteArray& body);

}  // namespace RecordDecoding

}  // namespace tavlen
