/*
 * Checks how stored chat entries become the message list a provider is sent: user and assistant
 * messages whose content is a list of typed blocks. A table drives ProviderHistory::wire() from
 * stored JSON to the finished list, covering pictures, tool rounds, merging and broken entries.
 * Two shorter tests then call append(), which merges neighbours of one role, and paired(), which
 * matches tool calls with their results, on their own. Both sides are compared as parsed JSON, so
 * spacing and member order in the literals don't matter.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/provider_history.h"

using namespace tavlen;

namespace {

// A list element that is no object becomes an empty object and so reaches wire() as an entry
// without a role. A literal that fails to parse gives no entries at all.
QList<QJsonObject> entries(const char* json) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json).array()) out.append(v.toObject());
    return out;
}

QJsonArray arr(const char* json) {
    return QJsonDocument::fromJson(json).array();
}

}  // namespace

// Two rules explain most cases: an entry that yields no blocks leaves no message, and neighbours
// of one role become one message. A failed empty answer between "A" and "B" therefore vanishes,
// and one user message with two text blocks remains. The same must hold after a tool call is
// dropped: without its result c9 goes, its message is then empty, and "a" and "b" merge.
TEST(HistoryWire, CasesFromStoredEntries) {
    struct Case {
        const char* what;
        // In an assistant entry a usable "wire" wins over "content", so the text "ignored" is not
        // sent. An empty wire or one like [1] gives way to the entry's own text. For a user entry
        // "wireContent" replaces "content" in the same way.
        const char* raw;
        // Tool arguments are stored as a string and sent as an object: "{\"path\":\"src\"}"
        // becomes {"path":"src"}, while "not json" and "[1]" both become {}. Tool results go out
        // in a user message, which is why the words of a following user entry land in it, after
        // the results. An empty result is sent as "(empty)".
        const char* expected;
    } cases[] = {
        {"one short user message", R"([{"id":"1","role":"user","content":"Hi"}])",
         R"([{"role":"user","content":[{"type":"text","text":"Hi"}]}])"},
        {"a failed empty answer between two user messages merges them",
         R"([{"role":"user","content":"A"},{"role":"assistant","content":"","parts":[{"kind":"text","text":""}],"status":"error"},{"role":"user","content":"B"}])",
         R"([{"role":"user","content":[{"type":"text","text":"A"},{"type":"text","text":"B"}]}])"},
        {"picture and text file: image block, then wireContent",
         R"([{"role":"user","content":"see","wireContent":"see\n\nfile","images":[{"name":"p","dataUrl":"data:image/jpeg;base64,QUJD"}]}])",
         R"([{"role":"user","content":[{"type":"image","source":{"type":"base64","media_type":"image/jpeg","data":"QUJD"}},{"type":"text","text":"see\n\nfile"}]}])"},
        {"pdf is a document; a data URL without comma gives nothing",
         R"([{"role":"user","content":" ","images":[{"dataUrl":"data:application/pdf;base64,JVBE"},{"dataUrl":"data:image/png;base64"},{"dataUrl":"image/png;x,y"}]}])",
         R"([{"role":"user","content":[{"type":"document","source":{"type":"base64","media_type":"application/pdf","data":"JVBE"}}]}])"},
        {"an agent turn with two rounds",
         R"([{"role":"user","content":"go"},
             {"role":"assistant","content":"ignored","wire":[
               {"role":"assistant","content":"Looking","tool_calls":[{"id":"c1","type":"function","function":{"name":"list_files","arguments":"{\"path\":\"src\"}"}}]},
               {"role":"tool","tool_call_id":"c1","content":""},
               {"role":"assistant","content":"Done"}]}])",
         R"J([{"role":"user","content":[{"type":"text","text":"go"}]},
             {"role":"assistant","content":[{"type":"text","text":"Looking"},{"type":"tool_use","id":"c1","name":"list_files","input":{"path":"src"}}]},
             {"role":"user","content":[{"type":"tool_result","tool_use_id":"c1","content":"(empty)"}]},
             {"role":"assistant","content":[{"type":"text","text":"Done"}]}])J"},
        {"a user message after a wire ending in a tool result merges into it; bad arguments give {}",
         R"([{"role":"user","content":"go"},
             {"role":"assistant","wire":[
               {"role":"assistant","content":"  ","tool_calls":[{"id":"c1","function":{"name":"x","arguments":"not json"}},{"id":"c2","function":{"name":"y","arguments":"[1]"}}]},
               {"role":"tool","tool_call_id":"c1","content":"r1"},{"role":"tool","tool_call_id":"c2","content":"r2"}]},
             {"role":"user","content":"next"}])",
         R"([{"role":"user","content":[{"type":"text","text":"go"}]},
             {"role":"assistant","content":[{"type":"tool_use","id":"c1","name":"x","input":{}},{"type":"tool_use","id":"c2","name":"y","input":{}}]},
             {"role":"user","content":[{"type":"tool_result","tool_use_id":"c1","content":"r1"},{"type":"tool_result","tool_use_id":"c2","content":"r2"},{"type":"text","text":"next"}]}])"},
        {"an unanswered call disappears and the user messages around it merge",
         R"([{"role":"user","content":"a"},{"role":"assistant","wire":[{"role":"assistant","content":"","tool_calls":[{"id":"c9","function":{"name":"x","arguments":"{}"}}]}]},{"role":"user","content":"b"}])",
         R"([{"role":"user","content":[{"type":"text","text":"a"},{"type":"text","text":"b"}]}])"},
        {"a result nobody asked for is dropped",
         R"([{"role":"user","content":"a"},{"role":"assistant","wire":[{"role":"tool","tool_call_id":"zz","content":"r"}]}])",
         R"([{"role":"user","content":[{"type":"text","text":"a"}]}])"},
        {"a history that begins with an answer loses it",
         R"([{"role":"assistant","content":"Hello"},{"role":"user","content":"Q"}])",
         R"([{"role":"user","content":[{"type":"text","text":"Q"}]}])"},
        {"other roles are sent as the user's words; entries without role are skipped",
         R"([{"role":"user","content":"Q"},{"role":"system","content":"S"},{"content":"none"},{},{"role":"assistant","content":"A"}])",
         R"([{"role":"user","content":[{"type":"text","text":"Q"},{"type":"text","text":"S"}]},{"role":"assistant","content":[{"type":"text","text":"A"}]}])"},
        {"an assistant entry whose wire is empty or malformed falls back to its text",
         R"([{"role":"user","content":"Q"},{"role":"assistant","content":"C","wire":[]},{"role":"user","content":"R"},{"role":"assistant","parts":[{"kind":"text","text":"P"}],"wire":[1]}])",
         R"([{"role":"user","content":[{"type":"text","text":"Q"}]},{"role":"assistant","content":[{"type":"text","text":"C"}]},{"role":"user","content":[{"type":"text","text":"R"}]},{"role":"assistant","content":[{"type":"text","text":"P"}]}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonArray got;
        // Collected into one array so that a single comparison covers the number of messages,
        // their order and every block.
        for (const QJsonObject& m : ProviderHistory::wire(entries(c.raw))) got.append(m);
        EXPECT_EQ(got, arr(c.expected)) << QJsonDocument(got).toJson(QJsonDocument::Compact).toStdString();
    }
}

TEST(HistoryAppend, MergesRunsOfOneRole) {
    QJsonArray list;
    ProviderHistory::append(list, "user", {});
    // Empty content must not start a message, or an entry with nothing to say would split the run
    // around it.
    EXPECT_TRUE(list.isEmpty());
    ProviderHistory::append(list, "user", QJsonArray{QJsonObject{{"type", "text"}, {"text", "a"}}});
    ProviderHistory::append(list, "user", QJsonArray{QJsonObject{{"type", "text"}, {"text", "b"}}});
    ProviderHistory::append(list, "assistant", QJsonArray{QJsonObject{{"type", "text"}, {"text", "c"}}});
    // Three appends with content give two messages: "a" and "b" share the first as separate
    // blocks, and "c" opens the second because the role changes.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject()["content"].toArray().size(), 2);
}

TEST(HistoryPaired, NeighboursAreTakenBeforeFiltering) {
    // The middle assistant loses its call (no result follows), but the
    // result in the last message still counts as answered by nothing and goes.
    const QJsonArray in = arr(R"([
        {"role":"user","content":[{"type":"text","text":"q"}]},
        {"role":"assistant","content":[{"type":"tool_use","id":"a"},{"type":"text","text":"t"}]},
        {"role":"user","content":[{"type":"tool_result","tool_use_id":"a"},{"type":"tool_result","tool_use_id":"b"},{"kind":"x"}]}])");
    // Call "a" and result "a" stand in neighbouring messages, so both stay. Result "b" has no call
    // in the message before it and is removed. The block without a "type" is neither a call nor a
    // result and passes through unchanged.
    EXPECT_EQ(ProviderHistory::paired(in), arr(R"([
        {"role":"user","content":[{"type":"text","text":"q"}]},
        {"role":"assistant","content":[{"type":"tool_use","id":"a"},{"type":"text","text":"t"}]},
        {"role":"user","content":[{"type":"tool_result","tool_use_id":"a"},{"kind":"x"}]}])"));
}
