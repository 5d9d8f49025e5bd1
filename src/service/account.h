#pragma once
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace tavlen {

// The sign-in profile inside the account reply.
struct Profile {
    std::optional<QString> provider;
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QString> login;
    std::optional<QString> picture;

    // Strict decoding: throws DecodingError when `value` is not an object or a
    // member has the wrong JSON kind. Missing and null members stay absent.
    static Profile decode(const QJsonValue& value);
};

// The signed-in account, the reply of GET "/api/account".
struct Account {
    std::optional<double> balance;
    std::optional<bool> needs_key;
    std::optional<QString> key_prefix;
    std::optional<Profile> profile;
    std::optional<QString> scope;
    std::optional<QString> family_label;
    std::optional<qint64> id;
    std::optional<QString> family;
    std::optional<QString> key_created;
    std::optional<QString> created;

    // Strict decoding as for Profile; `id` must be a whole JSON number.
    static Account decode(const QJsonValue& value);
    // Parses a reply body first; a body that is not JSON throws DecodingError.
    static Account decode(const QByteArray& body);
};

}  // namespace tavlen
