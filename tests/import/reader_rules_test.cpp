// The reader's rules that no single fixture shows: times, cuts, titles, ids,
// turns, and the JSON-lines tolerance.
#include <QDateTime>

#include "import_support.h"

namespace {

// Compact form puts no line break in the output, and breaks inside strings are escaped, so each
// object stays one line of a JSON-lines text.
QString line(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The list is wrapped in one object, so the reader gets a single JSON document here and not JSON
// lines.
QString messagesFile(const QJsonArray& messages) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"messages", messages}}).toJson(QJsonDocument::Compact));
}

// A null `ts` leaves the timestamp member out altogether. The number 0 is not null, so the epoch
// case below still writes its timestamp.
QJsonObject user(const QString& text, const QJsonValue& ts = QJsonValue()) {
    QJsonObject o{{"role", "user"}, {"content", text}};
    if (!ts.isNull()) o["timestamp"] = ts;
    return o;
}

}  // namespace

TEST(ReaderRules, EveryTimestampFormReadsToItsInstant) {
    const struct {
        // Text or number, passed on as it is. A number's size tells its unit: 1737376496 is read
        // as seconds and multiplied by 1000, while 1737376496789 is already milliseconds.
        QJsonValue ts;
        // Expected instant in UTC milliseconds. An offset is taken off the local time:
        // 12:34:56+08:00 is 04:34:56Z, 28,800 seconds before the same clock time in UTC, and
        // -05:30 lies 19,800 seconds after it.
        double ms;
    } cases[] = {
        {"2025-01-20T12:34:56.789123Z", 1737376496789},       // six fraction digits
        {"2025-01-20T12:34:56.789123+08:00", 1737347696789},  // and an offset
        {"2025-01-20T12:34:56+08:00", 1737347696000},
        {"2025-01-20T12:34:56-05:30", 1737396296000},
        {"2025-01-20T12:34:56Z", 1737376496000},
        {"2025-01-20T12:34:56.7Z", 1737376496700},
        {"2025-01-20T12:34:56.123456789Z", 1737376496123},  // nine digits
        {"2025-01-20", 1737331200000},                      // a date alone is UTC
        {1737376496, 1737376496000},                        // seconds
        {1737376496.5, 1737376496500},
        {1737376496789.0, 1737376496789},  // milliseconds
        {0, 0},                            // the epoch itself is a time
    };
    for (const auto& c : cases) {
        // Only the question carries a time, so the record's createdAt can come from nowhere else
        // in the input.
        const QJsonArray list{user("q", c.ts), QJsonObject{{"role", "assistant"}, {"content", "a"}}};
        const auto records = readSessions(messagesFile(list));
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records[0]["createdAt"].toDouble(), c.ms) << QJsonDocument(QJsonArray{c.ts}).toJson().toStdString();
    }
}

TEST(ReaderRules, UnreadableTimesFallBackToTheLastKnownTimeNeverToAGuess) {
    const QJsonArray list{user("first", "2025-01-20T12:00:00Z"),
                          QJsonObject{{"role", "assistant"}, {"content", "a"}, {"timestamp", "not a date"}},
                          user("second", "2025-13-45T99:00:00Z")};
    const auto records = readSessions(messagesFile(list));
    ASSERT_EQ(records.size(), 1);
    // All three messages show 12:00:00Z, the one time that could be read. The answer and the
    // second question take neither the current time nor a date rolled over from month 13.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(message(records[0], i)["createdAt"].toDouble(), 1737374400000.0) << i;
}

TEST(ReaderRules, ToolOutputsAndArgumentsAreCutWithACount) {
    const struct {
        int length;
        // What follows the first 8000 units of the output. It is empty at exactly 8000, so the
        // limit itself still fits, and one unit more brings the count.
        QString tail;
    } cases[] = {{8000, QString()}, {8001, "\n… [1 more characters]"}, {8005, "\n… [5 more characters]"}};
    for (const auto& c : cases) {
        const QString output(c.length, QLatin1Char('x'));
        const QJsonArray list{
            user("run it"),
            QJsonObject{
                {"role", "assistant"},
                {"content", ""},
                {"tool_calls", QJsonArray{QJsonObject{
                                   {"id", "t1"}, {"function", QJsonObject{{"name", "sh"}, {"arguments", "{}"}}}}}}},
            QJsonObject{{"role", "tool"}, {"tool_call_id", "t1"}, {"content", output}}};
        const auto records = readSessions(messagesFile(list));
        ASSERT_EQ(records.size(), 1);
        // The tool message does not become a part of its own here: its text is found as `output`
        // on the call whose id, t1, it names.
        const QJsonObject call = message(records[0], 1)["parts"].toArray()[0].toObject()["call"].toObject();
        EXPECT_EQ(call["output"].toString(), output.left(8000) + c.tail);
        // The wire text keeps 1200 units and counts from the stored output.
        const QString wire = message(records[0], 1)["wire"].toArray()[0].toObject()["content"].toString();
        // The cut mark counts towards the stored output. For 8001 units the stored text is 8000
        // plus a mark of 22, so the wire says 8022 - 1200 = 6822 more; for 8000 it says 6800.
        EXPECT_TRUE(wire.endsWith(QString("\n… [%1 more characters]").arg(call["output"].toString().size() - 1200)))
            << c.length;
    }
}

TEST(ReaderRules, TitlesAreCutAfterThePrefix) {
    const QString summary = QString(100, QLatin1Char('s'));
    const QString text =
        line({{"type", "summary"}, {"summary", summary}}) + "\n" +
        line({{"type", "user"},
              {"uuid", "1"},
              {"message", QJsonObject{{"role", "user"}, {"content", "  a\n\n  b  "}}}}) +
        "\n" +
        line(
            {{"type", "assistant"}, {"uuid", "2"}, {"message", QJsonObject{{"role", "assistant"}, {"content", "ok"}}}});
    const auto records = readSessions(text);
    ASSERT_EQ(records.size(), 1);
    // The summary wins over the question's text. The prefix takes 14 of the 72 units, so 58 of the
    // 100 letters remain, with no mark for the cut.
    EXPECT_EQ(records[0]["title"].toString(), ("Claude Code · " + summary).left(72));

    const auto plain = readSessions(
        messagesFile({user("  many   words\n\there  "), QJsonObject{{"role", "assistant"}, {"content", "a"}}}));
    // Runs of spaces, tabs and line breaks become one space and the ends are trimmed. A plain
    // messages document gets no prefix.
    EXPECT_EQ(plain[0]["title"].toString(), "many words here");
}

TEST(ReaderRules, SessionsWithoutIdsShareAnIdWhenTextAndLengthMatch) {
    const QJsonArray list{user("same"), QJsonObject{{"role", "assistant"}, {"content", "a"}}};
    const auto one = readSessions(messagesFile(list));
    const auto two = readSessions(messagesFile(list));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0]["id"], two[0]["id"]);
    // The hashed text is the format's name, the first question and the number of messages, here
    // "same" followed by 2. Changing how it is put together would give the same session a new id
    // on the next import.
    EXPECT_EQ(one[0]["id"].toString(), "ci" + sessionHash("messages:same2"));
}

TEST(ReaderRules, TurnsJoinAndOpenAsTheRecordSays) {
    // Two user turns in a row become one message; an answer first gets a stand-in.
    const auto joined =
        readSessions(messagesFile({user("one"), user("two"), QJsonObject{{"role", "assistant"}, {"content", "a"}}}));
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(message(joined[0], 0)["content"].toString(), "one\n\ntwo");
    // Ids count the messages after joining: the answer is third in the input but second in the
    // record, hence 1.
    EXPECT_EQ(message(joined[0], 1)["id"].toString(), "ma1");

    const auto opened = readSessions(messagesFile({QJsonObject{{"role", "assistant"}, {"content", "hello"}}}));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(message(opened[0], 0)["content"].toString(), "(imported session)");
    EXPECT_EQ(message(opened[0], 0)["id"].toString(), "mu0");
    EXPECT_EQ(message(opened[0], 1)["id"].toString(), "ma1");
    EXPECT_EQ(opened[0]["title"].toString(), "Imported session");
}

TEST(ReaderRules, SessionsOfNothingButReasoningOrResultsGiveNoChat) {
    const QString reasoningOnly =
        messagesFile({QJsonObject{{"role", "assistant"}, {"reasoning_content", "hmm"}, {"content", ""}}});
    EXPECT_TRUE(readSessions(reasoningOnly).isEmpty());
    // The result names a call, x, that no message made, so there is nothing to attach it to.
    const QString resultsOnly =
        messagesFile({QJsonObject{{"role", "tool"}, {"tool_call_id", "x"}, {"content", "out"}}});
    EXPECT_TRUE(readSessions(resultsOnly).isEmpty());
    // A reasoning-only turn before the first question leaves no stand-in behind.
    const auto later =
        readSessions(messagesFile({QJsonObject{{"role", "assistant"}, {"reasoning_content", "hmm"}}, user("real"),
                                   QJsonObject{{"role", "assistant"}, {"content", "answer"}}}));
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(message(later[0], 0)["content"].toString(), "real");
    // Only the question and its answer are left; the early reasoning is not kept as a message.
    EXPECT_EQ(later[0]["messages"].toArray().size(), 2);
}

TEST(ReaderRules, JsonLinesTolerateAFewBadLines) {
    const QString good = line({{"role", "user"}, {"content", "q"}});
    auto file = [&](int goodLines, int badLines) {
        QStringList rows;
        for (int i = 0; i < goodLines; ++i) rows << good;
        for (int i = 0; i < badLines; ++i) rows << "{\"role\": \"user\", \"content\": ";  // a cut line
        // Splitting at the line feed leaves a carriage return on the rows, which must not make a
        // good line count as bad.
        return rows.join("\r\n");
    };
    const struct {
        // Both the number and the share of bad lines matter. Two bad among 22 lines are 9 percent
        // and still pass, while three are refused at 7 percent (of 43) and pass at under 5 percent
        // (of 63).
        int good, bad;
        bool read;
    } cases[] = {{20, 1, true}, {20, 2, true}, {20, 3, false}, {40, 3, false}, {60, 3, true}};
    for (const auto& c : cases)
        EXPECT_EQ(!readSessions(file(c.good, c.bad)).isEmpty(), c.read) << c.good << "/" << c.bad;
}

TEST(ReaderRules, ShapesThatAreNoSessionGiveNothing) {
    const QString one = fixtureText("claude_code.jsonl").section('\n', 1, 1);
    // Sections count from 0, so this is the fixture's second line, taken without its line break.
    const QString cases[] = {
        one,  // a single line is one JSON object of no known shape
        "{\"messages\": 5, \"a\": 1}\n{\"b\": 2}",
        "{\"data\": {\"messages\": []}}",  // an empty list is no session
        "null",
        "\"text\"",
        "plain text, no JSON at all",
        "",
    };
    for (const QString& text : cases) EXPECT_TRUE(readSessions(text).isEmpty()) << text.toStdString();
    // A byte-order mark in front changes nothing.
    EXPECT_EQ(readSessions(QChar(0xFEFF) + fixtureText("codex.jsonl")), readSessions(fixtureText("codex.jsonl")));
}
