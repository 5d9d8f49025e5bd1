// Strict decoding of the account, models and chats replies.
#include <gtest/gtest.h>

#include "service/account.h"
#include "service/chat_meta.h"
#include "service/decoding_error.h"
#include "service/model_info.h"

using namespace tavlen;

// Members missing from the reply stay unset and are not filled with a default, so a caller can
// tell "not sent" from zero or false. Even {} is a valid account.
TEST(ApiRecords, AccountDecodesPresentMembersOnly) {
    const Account only = Account::decode(QByteArray(R"({"balance": 12.5})"));
    EXPECT_EQ(only.balance, 12.5);
    EXPECT_FALSE(only.needs_key || only.key_prefix || only.profile || only.scope || only.id || only.created);

    const Account empty = Account::decode(QByteArray("{}"));
    EXPECT_FALSE(empty.balance || empty.profile || empty.family_label || empty.family || empty.key_created);

    // A null picture counts as absent, and an unknown member is ignored instead of failing the
    // record.
    const Account full = Account::decode(QByteArray(R"({
        "balance": 3, "needs_key": false, "key_prefix": "tv_live_ab", "scope": "u42",
        "family_label": "Team", "id": 42, "family": "f", "key_created": "2026-01-01", "created": "2025-12-01",
        "profile": {"provider": "github", "email": "a@b.c", "name": "A", "login": "a", "picture": null},
        "unknown": [1, 2]})"));
    EXPECT_EQ(full.balance, 3.0);
    // An unset optional does not equal false, so this also proves that the member was read.
    EXPECT_EQ(full.needs_key, false);
    EXPECT_EQ(full.id, 42);
    EXPECT_EQ(full.scope, QStringLiteral("u42"));
    ASSERT_TRUE(full.profile);
    EXPECT_EQ(full.profile->login, QStringLiteral("a"));
    EXPECT_FALSE(full.profile->picture);
}

// Nothing is converted: 1 is no bool, "4" is no number and 4.5 is no whole id. A wrong kind deep
// in the profile fails the whole account, so no half-filled record comes out.
TEST(ApiRecords, WrongKindsFailTheWholeRecord) {
    const char* bad[] = {
        R"({"balance": "5"})",
        R"({"needs_key": 1})",
        R"({"key_prefix": 7})",
        R"({"profile": "github"})",
        R"({"profile": {"email": true}})",
        R"({"id": 4.5})",
        R"({"id": "4"})",
        R"([])",
        "",
        "not json",
    };
    for (const char* body : bad) EXPECT_THROW(Account::decode(QByteArray(body)), DecodingError) << body;
}

// The id is the one member a model must have here. A null multiplier stays unset while its
// neighbours keep their values.
TEST(ApiRecords, ModelsListIsStrict) {
    const QList<ModelInfo> one = ModelInfo::decodeList(R"({"data": [{"id": "m1"}]})");
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].id, QStringLiteral("m1"));
    EXPECT_FALSE(one[0].display_name || one[0].provider || one[0].multipliers || one[0].provider_name);

    const QList<ModelInfo> full = ModelInfo::decodeList(R"({"data": [{"id": "m", "display_name": "M",
        "provider": "p", "provider_name": "P", "multipliers": {"input": 1, "output": 2.5, "cache_read": null}}]})");
    ASSERT_TRUE(full[0].multipliers);
    EXPECT_EQ(full[0].multipliers->output, 2.5);
    EXPECT_FALSE(full[0].multipliers->cache_read);

    // One entry without an id fails the whole list; the good entry "a" is not returned alone.
    EXPECT_THROW(ModelInfo::decodeList(R"({"data": [{"id": "a"}, {"display_name": "no id"}]})"), DecodingError);
    EXPECT_THROW(ModelInfo::decodeList(R"({"models": []})"), DecodingError);
    EXPECT_THROW(ModelInfo::decodeList(R"({"data": [{"id": 5}]})"), DecodingError);
    EXPECT_THROW(ModelInfo::decodeList(R"({"data": [{"id": "a", "multipliers": {"input": "1"}}]})"), DecodingError);
}

// A single nested field is changed at a time, so an equality that skipped it would be noticed.
TEST(ApiRecords, ModelEqualityCoversEveryField) {
    ModelInfo a;
    a.id = QStringLiteral("m");
    a.multipliers = ModelInfo::Multipliers{1.0, 2.0, 0.1, 1.25};
    ModelInfo b = a;
    EXPECT_EQ(a, b);
    // Equal values must hash alike or lookups in a QHash fail. Different hashes for different
    // values are not demanded, since collisions are allowed.
    EXPECT_EQ(qHash(a), qHash(b));
    b.multipliers->cache_write = 1.5;
    EXPECT_NE(a, b);
    // Starts again from an equal copy, so the next difference is the cleared field alone.
    b = a;
    b.multipliers->cache_write.reset();  // absent differs from any value
    EXPECT_NE(a, b);
}

// Both id and title are required, while the times may be null or missing, which reads the same.
TEST(ApiRecords, ChatsListIsStrict) {
    const QList<ChatMeta> chats = ChatMeta::decodeList(
        R"({"items": [{"id": "c1", "title": "T", "createdAt": null}, {"id": "c2", "title": "U", "createdAt": 1, "updatedAt": 2.5}]})");
    ASSERT_EQ(chats.size(), 2);
    EXPECT_FALSE(chats[0].createdAt || chats[0].updatedAt);
    EXPECT_EQ(chats[1].updatedAt, 2.5);
    EXPECT_NE(chats[0], chats[1]);

    EXPECT_THROW(ChatMeta::decodeList(R"({"items": [{"id": "c1"}]})"), DecodingError);
    EXPECT_THROW(ChatMeta::decodeList(R"({"items": {}})"), DecodingError);
    // A time sent as the string "1" is refused, not converted.
    EXPECT_THROW(ChatMeta::decodeList(R"({"items": [{"id": "c", "title": "t", "updatedAt": "1"}]})"), DecodingError);
}
