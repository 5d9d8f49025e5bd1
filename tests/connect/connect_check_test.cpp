// The setup check: findings in their order and level, the cleaned key and
// the address to offer, for the cases users run into.
#include <gtest/gtest.h>

#include "connect/connect_snippets.h"
#include "service/translation.h"

using namespace tavlen;
using namespace tavlen::ConnectSnippets;

namespace {

const QString O = "https://api.tavlen.example";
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

struct Case {
    const char* name;
    QString address, key, wire;
    QList<Finding> findings;
    QString address_out;
    QString key_out;
};

}  // namespace

TEST(ConnectCheck, RulesInTheirOrder) {
    const QString host = "api.tavlen.example";
    const Case cases[] = {
        {"both empty",
         "",
         "",
         "anthropic",
         {error("The key is empty."), error("The address is empty. Paste {want}.", {{"want", O}})},
         "",
         ""},
        {"empty address wants /v1 for openai",
         "",
         GOOD,
         "openai",
         {error("The address is empty. Paste {want}.", {{"want", O + "/v1"}})},
         "",
         GOOD},
        {"clean", O, GOOD, "anthropic", {ok(kRight)}, O, GOOD},
        {"clean openai", O + "/v1", GOOD, "openai", {ok(kRight)}, O + "/v1", GOOD},
        {"none wire behaves like anthropic on /v1", O + "/v1", GOOD, "none", {ok(kRight)}, O, GOOD},
        {"only a line break", O, "\n", "anthropic", {warn(kSpaces), error(kNotOurs)}, O, ""},
        {"bearer prefix", O, "Bearer " + GOOD, "anthropic", {warn(kBearer)}, O, GOOD},
        {"lower-case bearer twice", O, "bearer  Bearer " + GOOD, "anthropic", {warn(kBearer)}, O, GOOD},
        {"curly quotes", O, "“" + GOOD + "”", "anthropic", {warn(kQuotes)}, O, GOOD},
        {"no-break space", O, GOOD + QChar(0x00a0), "anthropic", {warn(kSpaces), warn(kInvisible)}, O, GOOD},
        {"zero-width space inside",
         O,
         "tv_live_0123" + QString(QChar(0x200b)) + "456789abcdef",
         "anthropic",
         {warn(kInvisible)},
         O,
         GOOD},
        {"space inside", O, "tv_live_0123 456789abcdef", "anthropic", {warn(kSpaces)}, O, GOOD},
        {"19 characters", O, "tv_live_01234567890", "anthropic", {error(kShort)}, O, "tv_live_01234567890"},
        {"20 characters", O, "tv_live_012345678901", "anthropic", {ok(kRight)}, O, "tv_live_012345678901"},
        {"only the prefix", O, "tv_live_", "anthropic", {error(kShort)}, O, "tv_live_"},
        {"vendor key",
         O,
         "sk-ant-api03-xyz",
         "anthropic",
         {error("This is an Anthropic or OpenAI key ({prefix}…), not a Tavlen key. Tavlen keys start with tv_live_.",
                {{"prefix", "sk-"}})},
         O,
         "sk-ant-api03-xyz"},
        {"cyrillic letter",
         O,
         "tv_live_0123456789аbcdef",
         "anthropic",
         {error(kCyrillic)},
         O,
         "tv_live_0123456789аbcdef"},
        {"no scheme", host, GOOD, "anthropic", {warn("The address must start with https://")}, O, GOOD},
        {"http elsewhere", "http://" + host, GOOD, "anthropic", {warn("Use https://, not http://")}, O, GOOD},
        {"http on localhost",
         "http://localhost:3000",
         GOOD,
         "anthropic",
         {error("Wrong site: {got}. The API address is {host}.", {{"got", "localhost:3000"}, {"host", host}})},
         O,
         GOOD},
        {"default port is the same site", O + ":443", GOOD, "anthropic", {ok(kRight)}, O, GOOD},
        {"other port is another site",
         O + ":8443",
         GOOD,
         "anthropic",
         {error("Wrong site: {got}. The API address is {host}.", {{"got", host + ":8443"}, {"host", host}})},
         O,
         GOOD},
        {"capital host", "HTTPS://API.TAVLEN.EXAMPLE", GOOD, "anthropic", {ok(kRight)}, O, GOOD},
        {"other product",
         "https://www.tavlen-chat.example/v1",
         GOOD,
         "openai",
         {error("{domain} is a different product. The API address is {host}.",
                {{"domain", "tavlen-chat.example"}, {"host", host}})},
         O + "/v1",
         GOOD},
        {"endpoint tail with openai",
         O + "/v1/chat/completions",
         GOOD,
         "openai",
         {warn("Remove {tail} from the end: the app adds this part itself.", {{"tail", "/v1/chat/completions"}})},
         O + "/v1",
         GOOD},
        {"messages tail with anthropic",
         O + "/v1/messages",
         GOOD,
         "anthropic",
         {warn("Remove {tail} from the end: the app adds this part itself.", {{"tail", "/v1/messages"}}),
          warn(kAnthropic)},
         O,
         GOOD},
        {"v1 for anthropic", O + "/v1", GOOD, "anthropic", {warn(kAnthropic)}, O, GOOD},
        {"missing v1 for openai", O, GOOD, "openai", {warn(kOpenAI)}, O + "/v1", GOOD},
        {"v1 twice", O + "/v1/v1", GOOD, "openai", {warn("/v1 is there twice: keep one.")}, O + "/v1", GOOD},
        {"root slash is fine", O + "/", GOOD, "anthropic", {ok(kRight)}, O, GOOD},
        {"trailing slash", O + "/v1/", GOOD, "openai", {warn("Remove the slash at the end.")}, O + "/v1", GOOD},
        {"quotes and spaces around the address",
         "« " + O + "/v1 »",
         GOOD,
         "openai",
         {warn("The address has spaces: remove them.")},
         O + "/v1",
         GOOD},
        {"unreadable",
         "https://exa mple:99999",
         GOOD,
         "anthropic",
         {warn("The address has spaces: remove them."),
          error("The address cannot be read. Paste {want}.", {{"want", O}})},
         "https://example:99999",
         GOOD},
    };
    for (const Case& c : cases) {
        const CheckResult r = check(c.address, c.key, c.wire, O);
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
