// The reader script on one hand-written file of each format it knows, with
// the records each one must give.
#include "import_support.h"

// Fixture text goes through the reader script in its real host, and the records come back as JSON
// objects that are compared whole or field by field. Expected ids are computed by sessionHash from
// the source and the session's own id, so a change in how the script builds ids shows up here.
// This first test pins that helper to a fixed value, because the id checks below are only as good
// as the helper. A format's fixture and its expected record have to be changed together.
TEST(ReaderHash, MatchesTheDefinitionsExamples) {
    EXPECT_EQ(sessionHash("abc"), "7aigazqg8o7r");
    // With no characters the loop does not run, leaving the two starting values, joined without
    // separator or padding.
    EXPECT_EQ(sessionHash(""), QString::number(0x811c9dc5u, 36) + QString::number(0x01000193u, 36));
}

TEST(ReaderFormats, ClaudeCodeSessionGivesTheWholeRecord) {
    const auto records = readSessions(fixtureText("claude_code.jsonl"));
    ASSERT_EQ(records.size(), 1);
    // The answer is held in two forms. Its parts keep reasoning, text and tool call in order while
    // content stays empty; wire flattens the same answer into one text, with the call and its
    // result written out and the reasoning left out. Message ids combine the role letter with the
    // position: mu0, ma1, mu2. The record's two times are those of its first and last message.
    QJsonObject expected = obj(R"({"source":"claude-code","title":"Claude Code · Fix the flaky build",
      "createdAt":1740823200123,"updatedAt":1740823260000,"cwd":"/home/ana/src/tavlen",
      "messages":[
        {"id":"mu0","role":"user","content":"The build fails on CI","createdAt":1740823200123},
        {"id":"ma1","role":"assistant","content":"","parts":[
          {"kind":"reasoning","text":"Look at the log."},
          {"kind":"text","text":"Let me read the workflow."},
          {"kind":"tool","call":{"id":"toolu_1","name":"Read","args":"{\n  \"file_path\": \"/home/ana/src/tavlen/.ci/run\"\n}",
            "status":"done","label":"/home/ana/src/tavlen/.ci/run","output":"make test"}},
          {"kind":"text","text":"The test target runs twice."}],
         "status":"done","createdAt":1740823205000,"steps":1,"model":"claude-sonnet",
         "wire":[{"role":"assistant","content":"Let me read the workflow.\n\n[tool Read] {\n  \"file_path\": \"/home/ana/src/tavlen/.ci/run\"\n}\n[result] make test\n\nThe test target runs twice."}]},
        {"id":"mu2","role":"user","content":"/review","createdAt":1740823260000}]})");
    // Added apart from the literal because it is computed: the hash covers source and session id,
    // not the title or messages, so it stays the same as a session grows.
    expected["id"] = "ci" + sessionHash("claude-code:7d1e");
    // Whole objects are compared, so an extra key fails as surely as a missing one; the actual
    // record is printed on failure.
    EXPECT_EQ(records[0], expected) << QJsonDocument(records[0]).toJson().toStdString();
}

TEST(ReaderFormats, CodexRolloutGivesTheWholeRecord) {
    const auto records = readSessions(fixtureText("codex.jsonl"));
    ASSERT_EQ(records.size(), 1);
    // No model is expected in the answer, and the comparison of whole records makes that a
    // requirement. In wire, the output keeps its own final line break and a blank line follows as
    // separator, hence three breaks in a row before the closing text.
    QJsonObject expected = obj(R"({"source":"codex","title":"Codex · List the files",
      "createdAt":1743580801000,"updatedAt":1743580802000,"cwd":"/home/ana/proj",
      "messages":[
        {"id":"mu0","role":"user","content":"List the files","createdAt":1743580801000},
        {"id":"ma1","role":"assistant","content":"","parts":[
          {"kind":"reasoning","text":"Use ls."},
          {"kind":"tool","call":{"id":"call_1","name":"shell","args":"{\n  \"command\": \"ls -la\"\n}",
            "status":"done","label":"ls -la","output":"a.txt\nb.txt\n"}},
          {"kind":"text","text":"Two files: a.txt and b.txt."}],
         "status":"done","createdAt":1743580802000,"steps":1,
         "wire":[{"role":"assistant","content":"[tool shell] {\n  \"command\": \"ls -la\"\n}\n[result] a.txt\nb.txt\n\n\nTwo files: a.txt and b.txt."}]}]})");
    expected["id"] = "ci" + sessionHash("codex:0196-abc");
    EXPECT_EQ(records[0], expected) << QJsonDocument(records[0]).toJson().toStdString();
}

TEST(ReaderFormats, OlderCodexLayoutReadsItemsWithoutPayloads) {
    const auto records = readSessions(fixtureText("codex_old.jsonl"));
    ASSERT_EQ(records.size(), 1);
    const QJsonObject r = records[0];
    EXPECT_EQ(r["id"].toString(), "ci" + sessionHash("codex:old-1"));
    EXPECT_EQ(message(r, 0)["content"].toString(), "Fix the typo");
    // The call is the answer's first part, so nothing may be put before it.
    const QJsonObject call = message(r, 1)["parts"].toArray()[0].toObject()["call"].toObject();
    EXPECT_EQ(call["name"].toString(), "apply_patch");
    EXPECT_EQ(call["label"].toString(), "README.md");  // the patch's file, as the arguments are no JSON
    EXPECT_EQ(call["status"].toString(), "error");     // "Exit code: 1"
    EXPECT_EQ(call["output"].toString(), "Exit code: 1\npatch failed");
    // Without any time in the file every message takes the time of the run.
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    // The clock is read after parsing, so the two times differ slightly; a minute of tolerance
    // covers a slow run.
    EXPECT_NEAR(r["createdAt"].toDouble(), now, 60'000);
}

TEST(ReaderFormats, CodexWithoutSpokenItemsFallsBackToEventMessages) {
    const auto records = readSessions(fixtureText("codex_events.jsonl"));
    ASSERT_EQ(records.size(), 1);
    const QJsonObject r = records[0];
    // Reasoning and reply are gathered into one answer, so there are two messages, not three.
    ASSERT_EQ(r["messages"].toArray().size(), 2);
    EXPECT_EQ(message(r, 0)["content"].toString(), "Hello there");
    EXPECT_EQ(
        message(r, 1)["parts"].toArray(),
        QJsonDocument::fromJson(R"([{"kind":"reasoning","text":"thinking"},{"kind":"text","text":"Hi!"}])").array());
}

TEST(ReaderFormats, ChatGptExportFollowsTheCurrentBranch) {
    const auto records = readSessions(fixtureText("chatgpt.json"));
    ASSERT_EQ(records.size(), 1);  // the second conversation has no message
    const QJsonObject r = records[0];
    EXPECT_EQ(r["source"].toString(), "chatgpt");
    EXPECT_EQ(r["title"].toString(), "ChatGPT · Regex help");
    EXPECT_EQ(r["id"].toString(), "ci" + sessionHash("chatgpt:conv-1"));
    // 1735689600.5 seconds become 1735689600500 milliseconds; cutting to whole seconds first would
    // lose the 500.
    EXPECT_EQ(r["createdAt"].toDouble(), 1735689600500.0);  // seconds with a fraction
    const QJsonArray m = r["messages"].toArray();
    // The exact count also guards against messages from other branches.
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].toObject()["content"].toString(), "How do I match digits?");
    // A question keeps its text in content, an answer in its parts. The doubled backslash is C++
    // escaping: the text holds a single one.
    EXPECT_EQ(m[1].toObject()["parts"].toArray()[0].toObject()["text"].toString(), "Use \\d+.");
    EXPECT_EQ(m[2].toObject()["content"].toString(), "Thanks");
}

TEST(ReaderFormats, DeepSeekExportReadsFragmentsAndSearches) {
    const auto records = readSessions(fixtureText("deepseek.json"));
    ASSERT_EQ(records.size(), 1);
    const QJsonObject r = records[0];
    EXPECT_EQ(r["source"].toString(), "deepseek");
    EXPECT_EQ(r["title"].toString(), "DeepSeek · Поиск новостей");
    // The offset is taken off and milliseconds are kept: 10:00:00.123 at +08:00 is 02:00:00.123
    // UTC.
    EXPECT_EQ(r["createdAt"].toDouble(), 1738375200123.0);  // six fraction digits and +08:00
    // The answer has its own time, 5377 ms after the record's start.
    EXPECT_EQ(message(r, 1)["createdAt"].toDouble(), 1738375205500.0);
    EXPECT_EQ(message(r, 1)["model"].toString(), "deepseek-reasoner");
    // A search is represented as a tool call with empty arguments and the hits as output, placed
    // between reasoning and text. It has no label, and the exact comparison would reject one.
    EXPECT_EQ(message(r, 1)["parts"].toArray(), QJsonDocument::fromJson(R"([
        {"kind":"reasoning","text":"search first"},
        {"kind":"tool","call":{"id":"s2","name":"web_search","args":"{}","status":"done","output":"A https://a.example"}},
        {"kind":"text","text":"Here it is."}])")
                                                    .array());
}

TEST(ReaderFormats, MessageListsTakeTheirSourceFromTheModel) {
    const auto deep = readSessions(fixtureText("deepseek_messages.json"));
    ASSERT_EQ(deep.size(), 1);
    // The list itself is generic; here the source also decides the title prefix and the id below.
    EXPECT_EQ(deep[0]["source"].toString(), "deepseek");
    EXPECT_EQ(deep[0]["title"].toString(), "DeepSeek · API chat");
    EXPECT_EQ(deep[0]["id"].toString(), "ci" + sessionHash("deepseek:sess-9"));
    EXPECT_EQ(deep[0]["createdAt"].toDouble(), 1735689600000.0);
    // The call follows the text here, and its arguments are laid out again with an indent of two
    // spaces.
    EXPECT_EQ(message(deep[0], 1)["parts"].toArray(), QJsonDocument::fromJson(R"([
        {"kind":"reasoning","text":"add them"},
        {"kind":"text","text":"4"},
        {"kind":"tool","call":{"id":"c1","name":"calc","args":"{\n  \"x\": 2\n}","status":"done","output":"4"}}])")
                                                          .array());

    const auto plain = readSessions(fixtureText("messages.ndjson"));
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0]["source"].toString(), "messages");
    EXPECT_EQ(plain[0]["title"].toString(), "hi");  // no prefix for a plain list
    EXPECT_EQ(plain[0]["createdAt"].toDouble(), 1746421505000.0);
    EXPECT_EQ(message(plain[0], 1)["parts"].toArray()[0].toObject()["text"].toString(),
              "hello");  // an answer's picture block has no text
    // The hashed name is hi2 while the title is hi, so the title alone does not make the id.
    EXPECT_EQ(plain[0]["id"].toString(), "ci" + sessionHash("messages:hi2"));
}

TEST(ReaderFormats, ClaudeCodeLinesAsOneJsonArray) {
    const auto records = readSessions(fixtureText("claude_array.json"));
    // The array's elements are lines of one session, not a session each.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]["source"].toString(), "claude-code");
    // A picture in a question leaves a placeholder, set off by a blank line, so the message still
    // shows that something was attached.
    EXPECT_EQ(message(records[0], 0)["content"].toString(), "Look at this\n\n[image]");
    EXPECT_EQ(message(records[0], 0)["createdAt"].toDouble(), 1735689600000.0);  // already milliseconds
    // Without tool calls, wire is just the answer's text.
    EXPECT_EQ(message(records[0], 1)["wire"].toArray()[0].toObject()["content"].toString(), "Nice picture.");
}
