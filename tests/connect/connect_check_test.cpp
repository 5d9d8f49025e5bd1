// The setup check: findings in their order and level, the cleaned key and
// the address to offer, for the cases users run into.
#include <gtest/gtest.h>

#include "connect/connect_snippets.h"
#include "service/translation.h"

using namespace tavlen;
using namespace tavlen::ConnectSnippets;

namespace {

const QString kApiOrigin = "https://api.tavlen.example";
const QString GOOD = "tv_live_0123456789abcdef";

Finding ok(const char* key) {
    return {"ok", L(key)};
}
Finding warn(const char* key, const QVariantMap& a = {}) {
    return {"warn", L(key, a)};
}
Finding error(const char* key, const QVariantMap& a = {}) {
    return {"error", L(key, a)};
}

const char* kSpaces =
    "The key has spaces or line breaks. Tavlen drops them, but some apps send the key as is: paste it without them.";
const char* kInvisible =
    "The key has invisible characters (they come with copying from messengers). Copy it again with the copy button.";
const char* kQuotes =
    "The key is in quotes. In apps and settings fields paste it without quotes; quotes are needed only in terminal "
    "commands.";
const char* kBearer = "Remove «Bearer » before the key: the app adds it itself.";
const char* kCyrillic =
    "The key has Russian letters (e.g. a Cyrillic «с» or «о» instead of a Latin one). Do not type the key by hand: "
    "copy it.";
const char* kShort = "The key is too short: probably not copied completely.";
const char* kNotOurs = "This does not look like a Tavlen key: it must start with tv_live_.";
const char* kOpenAI = "This tool talks in the OpenAI format: add /v1 at the end.";
const char* kAnthropic = "This tool talks in the Anthropic format: remove /v1 from the end, the tool adds it itself.";
const char* kRight = "The address and the key look right.";

struct CheckCase {
    const char* name;
    QString address, key, wire;
    QList<Finding> findings;
    QString address_out;
    QString key_out;
};

}  // namespace

TEST(ConnectCheck, RulesInTheirOrder) {
    const QString host = "api.tavlen.example";
    const CheckCase cases[] = {
        {"both empty",
         "",
         "",
         "anthropic",
         {error("The key is empty."), error("The address is empty. Paste {want}.", {{"want", kApiOrigin}})},
         "",
         ""},
        {"empty address wants /v1 for openai",
         "",
         GOOD,
         "openai",
         {error("The address is empty. Paste {want}.", {{"want", kApiOrigin + "/v1"}})},
         "",
         GOOD},
        {"clean", kApiOrigin, GOOD, "anthropic", {ok(kRight)}, kApiOrigin, GOOD},
        {"clean openai", kApiOrigin + "/v1", GOOD, "openai", {ok(kRight)}, kApiOrigin + "/v1", GOOD},
        {"none wire behaves like anthropic on /v1", kApiOrigin + "/v1", GOOD, "none", {ok(kRight)}, kApiOrigin, GOOD},
        {"only a line break", kApiOrigin, "\n", "anthropic", {warn(kSpaces), error(kNotOurs)}, kApiOrigin, ""},
        {"bearer prefix", kApiOrigin, "Bearer " + GOOD, "anthropic", {warn(kBearer)}, kApiOrigin, GOOD},
        {"lower-case bearer twice", kApiOrigin, "bearer  Bearer " + GOOD, "anthropic", {warn(kBearer)}, kApiOrigin, GOOD},
        {"curly quotes", kApiOrigin, "“" + GOOD + "”", "anthropic", {warn(kQuotes)}, kApiOrigin, GOOD},
        {"no-break space", kApiOrigin, GOOD + QChar(0x00a0), "anthropic", {warn(kSpaces), warn(kInvisible)}, kApiOrigin, GOOD},
        {"zero-width space inside",
         kApiOrigin,
         "tv_live_0123" + QString(QChar(0x200b)) + "456789abcdef",
         "anthropic",
         {warn(kInvisible)},
         kApiOrigin,
         GOOD},
        {"space inside", kApiOrigin, "tv_live_0123 456789abcdef", "anthropic", {warn(kSpaces)}, kApiOrigin, GOOD},
        {"19 characters", kApiOrigin, "tv_live_01234567890", "anthropic", {error(kShort)}, kApiOrigin, "tv_live_01234567890"},
        {"20 characters", kApiOrigin, "tv_live_012345678901", "anthropic", {ok(kRight)}, kApiOrigin, "tv_live_012345678901"},
        {"only the prefix", kApiOrigin, "tv_live_", "anthropic", {error(kShort)}, kApiOrigin, "tv_live_"},
        {"vendor key",
         kApiOrigin,
         "sk-ant-api03-xyz",
         "anthropic",
         {error("This is an Anthropic or OpenAI key ({prefix}…), not a Tavlen key. Tavlen keys start with tv_live_.",
                {{"prefix", "sk-"}})},
         kApiOrigin,
         "sk-ant-api03-xyz"},
        {"cyrillic letter",
         kApiOrigin,
         "tv_live_0123456789аbcdef",
         "anthropic",
         {error(kCyrillic)},
         kApiOrigin,
         "tv_live_0123456789аbcdef"},
        {"no scheme", host, GOOD, "anthropic", {warn("The address must start with https://")}, kApiOrigin, GOOD},
        {"http elsewhere", "http://" + host, GOOD, "anthropic", {warn("Use https://, not http://")}, kApiOrigin, GOOD},
        {"http on localhost",
         "http://localhost:3000",
         GOOD,
         "anthropic",
         {error("Wrong site: {got}. The API address is {host}.", {{"got", "localhost:3000"}, {"host", host}})},
         kApiOrigin,
         GOOD},
        {"default port is the same site", kApiOrigin + ":443", GOOD, "anthropic", {ok(kRight)}, kApiOrigin, GOOD},
        {"other port is another site",
         kApiOrigin + ":8443",
         GOOD,
         "anthropic",
         {error("Wrong site: {got}. The API address is {host}.", {{"got", host + ":8443"}, {"host", host}})},
         kApiOrigin,
         GOOD},
        {"capital host", "HTTPS://API.TAVLEN.EXAMPLE", GOOD, "anthropic", {ok(kRight)}, kApiOrigin, GOOD},
        {"other product",
         "https://www.tavlen-chat.example/v1",
         GOOD,
         "openai",
         {error("{domain} is a different product. The API address is {host}.",
                {{"domain", "tavlen-chat.example"}, {"host", host}})},
         kApiOrigin + "/v1",
         GOOD},
        {"endpoint tail with openai",
         kApiOrigin + "/v1/chat/completions",
         GOOD,
         "openai",
         {warn("Remove {tail} from the end: the app adds this part itself.", {{"tail", "/v1/chat/completions"}})},
         kApiOrigin + "/v1",
         GOOD},
        {"messages tail with anthropic",
         kApiOrigin + "/v1/messages",
         GOOD,
         "anthropic",
         {warn("Remove {tail} from the end: the app adds this part itself.", {{"tail", "/v1/messages"}}),
          warn(kAnthropic)},
         kApiOrigin,
         GOOD},
        {"v1 for anthropic", kApiOrigin + "/v1", GOOD, "anthropic", {warn(kAnthropic)}, kApiOrigin, GOOD},
        {"missing v1 for openai", kApiOrigin, GOOD, "openai", {warn(kOpenAI)}, kApiOrigin + "/v1", GOOD},
        {"v1 twice", kApiOrigin + "/v1/v1", GOOD, "openai", {warn("/v1 is there twice: keep one.")}, kApiOrigin + "/v1", GOOD},
        {"root slash is fine", kApiOrigin + "/", GOOD, "anthropic", {ok(kRight)}, kApiOrigin, GOOD},
        {"trailing slash", kApiOrigin + "/v1/", GOOD, "openai", {warn("Remove the slash at the end.")}, kApiOrigin + "/v1", GOOD},
        {"quotes and spaces around the address",
         "« " + kApiOrigin + "/v1 »",
         GOOD,
         "openai",
         {warn("The address has spaces: remove them.")},
         kApiOrigin + "/v1",
         GOOD},
        {"unreadable",
         "https://exa mple:99999",
         GOOD,
         "anthropic",
         {warn("The address has spaces: remove them."),
          error("The address cannot be read. Paste {want}.", {{"want", kApiOrigin}})},
         "https://example:99999",
         GOOD},
    };
    for (const CheckCase& c : cases) {
        const CheckResult r = check(c.address, c.key, c.wire, kApiOrigin);
        EXPECT_EQ(r.findings, c.findings) << c.name;
        EXPECT_EQ(r.address, c.address_out) << c.name;
        EXPECT_EQ(r.key, c.key_out) << c.name;
    }
}

TEST(ConnectCheck, CleanKeyDropsWrappingAndInvisibles) {
    const struct {
        QString in, out;
    } cases[] = {
        {"  tv_live_x \n", "tv_live_x"},  {"Bearer Bearer tv_live_x", "tv_live_x"},
        {"`tv_live_x`", "tv_live_x"},     {"«tv_live_x»", "tv_live_x"},
        {"'\"tv_live_x\"'", "tv_live_x"}, {QString(QChar(0xfeff)) + "tv_live_x" + QChar(0x2060), "tv_live_x"},
        {"tv_live_\tx", "tv_live_x"},     {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cleanKey(c.in), c.out) << c.in.toStdString();
}
