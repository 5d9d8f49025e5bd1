// The answer's hot path reads event objects in place; it must agree with the
// parsed-document rules on every shape of event, and the in-place grammar
// check must agree with Qt's JSON reader.
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "service/event_stream.h"
#include "service/stream_event.h"

using namespace tavlen;

TEST(StreamRules, InPlaceReadingAgreesWithParsedObjects) {
    const char* payloads[] = {
        R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hello"}})",
        R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"a\"b\\c\/d\n\t\u00e9\ud83d\ude00 Привет"}})",
        R"({"type":"content\u005fblock_delta","delta":{"type":"text\u005fdelta","text":"escaped names"}})",
        R"({"type":"message_start","type":"content_block_delta","delta":{"text":"x","type":"text_delta"}})",
        R"({"type":"content_block_delta","delta":{"type":"text_delta","text":""}})",
        R"({"type":"content_block_delta","delta":{"type":"text_delta","text":5}})",
        R"({"type":"content_block_delta","delta":{"type":"text_delta"}})",
        R"({"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{"}})",
        R"({"type":"content_block_delta","delta":"text"})",
        R"({"type":"content_block_delta","delta":[{"type":"text_delta","text":"no"}]})",
        R"({"type":"content_block_delta"})",
        R"({"type":"error","error":{"type":"overloaded_error","message":"busy"}})",
        R"({"type":"error","error":{"type":7}})",
        R"({"type":"error","error":"overloaded_error"})",
        R"({"type":"error"})",
        R"({"type":"message_stop"})",
        R"({ "type" : "message_stop" , "x" : [ 1 , { } ] })",
        R"({"type":"ping"})",
        R"({"type":null})",
        R"({"type":["message_stop"]})",
        R"({"delta":{"type":"text_delta","text":"no type"}})",
        R"({})",
    };
    for (const char* text : payloads) {
        const QByteArray payload(text);
        const QJsonDocument doc = QJsonDocument::fromJson(payload);
        ASSERT_TRUE(doc.isObject()) << text;
        ASSERT_TRUE(JsonScan::isObject(payload)) << text;
        QList<StreamEvent> parsed, inPlace;
        const auto a = StreamEventRules::apply(doc.object(), parsed);
        const auto b = StreamEventRules::apply(QByteArrayView(payload), inPlace);
        EXPECT_EQ(parsed, inPlace) << text;
        ASSERT_EQ(a.has_value(), b.has_value()) << text;
        if (a) EXPECT_EQ(a->code, b->code) << text;
    }
}

// The check follows the JSON grammar strictly; Qt's reader also takes a few
// malformed texts (a raw control character, "1.", ".5", an unknown escape).
// What the check takes, Qt must take too.
TEST(StreamRules, GrammarCheckIsNoLooserThanQt) {
    const char* texts[] = {
        R"({"a":-0.5e+3,"b":[true,false,null,{}],"c":"\u00e9","d":{"e":[[]]}})",
        "  {}  ",
        "{\"a\":}",
        "{\"a\":1,}",
        "{\"a\":01}",
        "{\"a\":\"\x01\"}",
        "{'a':1}",
        "{\"a\":tru}",
        "{\"a\":1} x",
        "{\"a\":[1,2,]}",
        "{\"a\":-}",
        "{\"a\":1.}",
        "{\"a\":1e}",
        "{\"a\":\"\\x\"}",
        "{\"a\":\"\\u12\"}",
        "{\"a\" 1}",
        "{\"a\":1 \"b\":2}",
        "[1]",
        "\"s\"",
        "{",
        "{\"a\":{\"b\":1}",
        "{\"a\":1}}",
        "{\"a\":.5}",
        "{\"a\":-0}",
        "{\"a\":1E-2}",
        "{\"\":0}",
        "{\"a\":1e400}",
        "{\"a\":-1e400}",
        "{\"a\":1e-400}",
        "{\"a\":2e-324}",
        "{\"a\":[0,1e400]}",
    };
    for (const char* valid : {"{\"a\":-0.5e+3,\"b\":[true,false,null,{}]}", "  {}  ", "{\"\":0}", "{\"a\":1E-2}"}) {
        EXPECT_TRUE(JsonScan::isObject(QByteArray(valid))) << valid;
    }
    for (const char* text : texts) {
        const QByteArray bytes(text);
        if (JsonScan::isObject(bytes)) EXPECT_TRUE(QJsonDocument::fromJson(bytes).isObject()) << text;
    }
}

// Numbers are where the two readers used to part: a double that overflows or
// underflows is refused by Qt, so the in-place check refuses it too, and
// both take every number a double can hold.
TEST(StreamRules, NumbersAreTakenExactlyWhereQtTakesThem) {
    const QByteArray big400(400, '7');
    const QByteArray big300(300, '7');
    const QByteArray numbers[] = {
        "1e400",
        "-1e400",
        "1e-400",
        "2e-324",
        "1E+999",
        "0.5e-400",
        big400,
        "-" + big400,
        "0",
        "-0",
        "12",
        "123456789012345678",
        "123456789012345678901234567890",
        big300,
        "1.5e308",
        "4.9e-324",
        "0e400",
        "0.0e-999",
        "1e-300",
        "-2.25E+10",
    };
    for (const QByteArray& n : numbers) {
        const QByteArray text =
            "{\"type\":\"content_block_delta\",\"index\":" + n + ",\"delta\":{\"type\":\"text_delta\",\"text\":\"x\"}}";
        const bool qt = QJsonDocument::fromJson(text).isObject();
        EXPECT_EQ(JsonScan::isObject(text), qt) << n.left(20).constData();
        const QByteArray line = "data: " + text;
        EXPECT_EQ(EventStream::dataObject(line).has_value(), qt) << n.left(20).constData();
    }
}
