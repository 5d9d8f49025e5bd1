#pragma once
#include <locale.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tavlen {

// The C locale, for reading and writing numbers the same whatever locale the
// process runs in.
locale_t cLocale();

// A read-only view of one parsed JSON value that never fails: a missing
// member, a wrong type and a null all read as "missing", so lookups chain
// (j["a"][0]["b"].str()) and fall back to a default in one place.
// Copies share the parsed document (Qt's containers are implicitly shared).
class J {
public:
    J() = default;
    // A null or undefined value gives the missing view.
    J(const QJsonValue& value);  // NOLINT(google-explicit-constructor): views are made everywhere
    J(const QJsonObject& object) : J(QJsonValue(object)) {}
    J(const QJsonArray& array) : J(QJsonValue(array)) {}
    explicit J(const QJsonDocument& doc);
    // Parses bytes as JSON; anything that is not a JSON document gives the missing view.
    static J parse(const QByteArray& bytes);

    // The value itself, for code that must send it back or store it.
    std::optional<QJsonValue> raw;

    bool missing() const { return !raw.has_value(); }

    J operator[](const QString& key) const;
    J operator[](const char* key) const;
    J operator[](int index) const;

    // One view per array element, nulls kept in place as missing views.
    QList<J> array() const;
    // The object's members sorted by key in code point order of the NFC form.
    QList<std::pair<QString, J>> object() const;

    // A string as is; a number (not a boolean) as its plain text ("5", "2.5").
    std::optional<QString> str() const;
    // A number (true is 1, false 0), or a string that is wholly a C-locale number.
    std::optional<double> num() const;
    // A boolean, or a number that is not zero. Strings are never read.
    bool boolean() const;

    // Conveniences with a fallback, for the common "value or default" reads.
    QString str(const QString& fallback) const { return str().value_or(fallback); }
    double num(double fallback) const { return num().value_or(fallback); }
};

}  // namespace tavlen
