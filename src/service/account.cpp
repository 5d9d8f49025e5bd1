/*
 * Decodes the account reply in two stages: the body is parsed into a JSON value, then members are
 * picked out by key, with the profile as a nested record.
 */
#include "service/account.h"

#include "service/record_decoding.h"

namespace tavlen {

using namespace RecordDecoding;

Profile Profile::decode(const QJsonValue& value) {
    const QJsonObject o = object(value, "profile");
    Profile p;
    p.provider = optString(o, "provider");
    p.email = optString(o, "email");
    p.name = optString(o, "name");
    p.login = optString(o, "login");
    p.picture = optString(o, "picture");
    return p;
}

// The strings are the service's keys. A misspelt one raises no error; its field would just stay
// absent.
Account Account::decode(const QJsonValue& value) {
    const QJsonObject o = object(value, "account");
    Account a;
    a.balance = optNumber(o, "balance");
    a.needs_key = optBool(o, "needs_key");
    a.key_prefix = optString(o, "key_prefix");
    // Nothing here catches a DecodingError, so a malformed profile fails the whole account.
    a.profile = optRecord<Profile>(o, "profile");
    a.scope = optString(o, "scope");
    a.family_label = optString(o, "family_label");
    a.id = optInteger(o, "id");
    a.family = optString(o, "family");
    a.key_created = optString(o, "key_created");
    a.created = optString(o, "created");
    return a;
}

Account Account::decode(const QByteArray& body) {
    return decode(parse(body));
}

}  // namespace tavlen
