// JSON-lines files are split and parsed by the host and handed to the script
// in batches; every text must give exactly the records that the script's own
// reading of the whole text gives.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJSEngine>
#include <functional>
#include <QTemporaryDir>

#include "import_support.h"
#include "support/source_dir.h"

namespace {

// The built-in script without its line entry: every text goes whole to
// `parse`, which is what the batched reading must agree with.
SessionScript* wholeTextHostPtr = nullptr;

SessionScript& wholeTextHost() {
    // Deleted with the application object, as the shared host is: its
    // engine thread must not outlive it, and its heap must not leak.
    if (!wholeTextHostPtr) {
        QString source = SessionScript::builtInSource();
        source.replace(QStringLiteral("readLines: readLines,"), QString());
        source.replace(QStringLiteral("records: records,"), QString());
        wholeTextHostPtr = new SessionScript(source);
        qAddPostRoutine([] {
            delete wholeTextHostPtr;
            wholeTextHostPtr = nullptr;
        });
    }
    return *wholeTextHostPtr;
}

// The built-in script alone, on this thread, with nothing of the host in
// between: the reading every host's must match.
QJSEngine* scriptAlonePtr = nullptr;

QList<QJsonObject> scriptAlone(const QString& text) {
    if (!scriptAlonePtr) {
        scriptAlonePtr = new QJSEngine;
        scriptAlonePtr->evaluate(SessionScript::builtInSource());
        qAddPostRoutine([] {
            delete scriptAlonePtr;
            scriptAlonePtr = nullptr;
        });
    }
    const QJSValue parse = scriptAlonePtr->globalObject().property("TavlenSessions").property("parse");
    const QJSValue json = parse.call({QJSValue(text), QJSValue(double(QDateTime::currentMSecsSinceEpoch()))});
    QList<QJsonObject> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(json.toString().toUtf8()).array()) out.append(v.toObject());
    return out;
}

QString writeLinesFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The record as compact JSON text, with every time from `since` on (the
// current time that stands in for missing times, which differs between two
// parses) written as 0.
QJsonValue withoutClock(const QJsonValue& v, double since) {
    if (v.isDouble()) return v.toDouble() >= since ? QJsonValue(0) : v;
    if (v.isArray()) {
        QJsonArray out;
        for (const QJsonValue& e : v.toArray()) out.append(withoutClock(e, since));
        return out;
    }
    if (v.isObject()) {
        QJsonObject out = v.toObject();
        for (auto it = out.begin(); it != out.end(); ++it) it.value() = withoutClock(it.value(), since);
        return out;
    }
    return v;
}

std::string shown(const QJsonObject& record, double since) {
    return QJsonDocument(withoutClock(record, since).toObject()).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

TEST(ReaderLines, BatchedLinesGiveTheSameRecordsAsTheWholeText) {
    // Many lines, so that they cross pieces of the file and batches.
    QByteArray many;
    for (int i = 0; many.size() < 1'300'000; ++i) {
        const QByteArray n = QByteArray::number(i);
        many +=
            R"({"type":"assistant","uuid":"a)" + n +
            R"(","timestamp":"2025-03-01T10:00:01Z","message":{"role":"assistant","model":"m","content":[{"type":"text","text":"answer )" +
            n + R"( \u00e9\u4e2d"},{"type":"tool_use","id":"t)" + n + R"(","name":"Read","input":{"file_path":"/a/)" +
            n + R"("}}]}})" + "\n";
        many += R"({"type":"user","uuid":"u)" + n +
                R"(","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"t)" + n +
                R"(","content":"out )" + n + "\"}]}}\r\n";
    }
    const QByteArray claude = fixtureBytes("claude_code.jsonl");
    // Lines of no format first, past a batch, with titles among them: they
    // are held until the first Claude Code line and then read with it.
    QByteArray lateClaude;
    for (int i = 0; i < 2500; ++i) {
        lateClaude += R"({"type":"progress","step":)" + QByteArray::number(i) + "}\n";
        if (i == 10)
            lateClaude += R"({"type":"custom-title","customTitle":"Early title"})"
                          "\n";
        if (i == 2100)
            lateClaude += R"({"type":"summary","summary":"Late summary"})"
                          "\n";
    }
    lateClaude += claude;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"claude", claude},
        {"codex", fixtureBytes("codex.jsonl")},
        {"codex events", fixtureBytes("codex_events.jsonl")},
        {"codex old", fixtureBytes("codex_old.jsonl")},
        {"messages", fixtureBytes("messages.ndjson")},
        {"many", many},
        {"marks and blanks", "\xEF\xBB\xBF\n \t\r\n" + claude + "\n\n  \xC2\xA0\n"},
        {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + claude},
        {"values and a bad line", "[1,2]\n5\n\"text\"\nnull\n{oops\n" + claude},
        {"one document then blanks", claude.left(claude.indexOf('\n')) + "\n\n \n"},
        {"pretty document",
         "{\n\"messages\": [{\"role\": \"user\", \"content\": \"hi\"},\n"
         "{\"role\": \"assistant\", \"content\": \"yes\"}]\n}\n"},
        {"too many bad lines", "x\ny\nz\n" + claude},
        {"claude after other lines", lateClaude},
    };
    QTemporaryDir dir;
    const double since = double(QDateTime::currentMSecsSinceEpoch());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeLinesFile(dir, "case.jsonl", c.bytes);
        const QList<QJsonObject> whole = objects(wholeTextHost().parse(QString::fromUtf8(c.bytes)).result());
        const ParsedFile fromFile = SessionScript::shared().parseFile(path).result();
        const QList<QJsonObject> fromText = readSessions(QString::fromUtf8(c.bytes));
        ASSERT_EQ(fromFile.records.size(), whole.size());
        ASSERT_EQ(fromText.size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(shown(fromFile.records[i].object(), since), shown(whole[i], since));
            EXPECT_EQ(shown(fromText[i], since), shown(whole[i], since));
        }
    }
}

// Every fixture, changed as files in the wild are (byte-order marks wherever
// a file may carry them, CRLF line ends, runs of blank lines, a first line
// that is no JSON, bad bytes, a file cut inside its last character), gives
// the same outcome and the same records read from its file in batches and
// whole, and read from its text in batches, whole and by the script alone.
// A mark that starts a line is no white space to the JSON parser, so such a
// line is a bad line every way; bad bytes anywhere make the file no text.
TEST(ReaderLines, EveryFixtureReadsTheSameEveryWay) {
    const QByteArray mark = "\xEF\xBB\xBF";
    const auto everyLine = [&](QByteArray b, int every) {
        QByteArray out;
        int n = 0;
        for (const QByteArray& line : b.split('\n')) {
            if (n > 0) out += '\n';
            out += (n % every == 0 ? mark : QByteArray()) + line;
            ++n;
        }
        return out;
    };
    const auto blankRuns = [](const QByteArray& b) {
        return "\n\n  \r\n\t\n" + QByteArray(b).replace("\n", "\n\n \t\r\n\r\n\n") + "\n  \n\r\n";
    };
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray&)> put;
        bool text = true;
    } ways[] = {
        {"as it is", [](const QByteArray& b) { return b; }},
        {"marks: one at the start", [&](const QByteArray& b) { return mark + b; }},
        {"marks: three at the start", [&](const QByteArray& b) { return mark + mark + mark + b; }},
        {"marks: on every line", [&](const QByteArray& b) { return everyLine(b, 1); }},
        {"marks: on every third line", [&](const QByteArray& b) { return everyLine(b, 3); }},
        {"marks: on lines of their own",
         [&](const QByteArray& b) { return QByteArray(b).replace("\n", "\n" + mark + "\n"); }},
        {"marks: inside the second line",
         [&](const QByteArray& b) {
             QByteArray out = b;
             const qsizetype at = out.indexOf('\n');
             return at < 0 ? out : out.insert(at + 2, mark);
         }},
        {"marks: after blank lines", [&](const QByteArray& b) { return "\n\r\n  \n" + mark + b; }},
        {"marks: one, then blank lines", [&](const QByteArray& b) { return mark + "\n \n" + b; }},
        {"CRLF", [](const QByteArray& b) { return QByteArray(b).replace("\n", "\r\n"); }},
        {"blank runs", blankRuns},
        {"CRLF and blank runs", [&](const QByteArray& b) { return blankRuns(QByteArray(b).replace("\n", "\r\n")); }},
        {"first line no JSON", [](const QByteArray& b) { return "# exported session\n" + b; }},
        {"first line no JSON, then blank runs", [&](const QByteArray& b) { return "# exported\n" + blankRuns(b); }},
        {"first line no JSON, a mark, CRLF",
         [&](const QByteArray& b) { return mark + "# exported\r\n" + QByteArray(b).replace("\n", "\r\n"); }},
        {"bad bytes in the middle",
         [](const QByteArray& b) { return QByteArray(b).insert(b.size() / 2, "\xC3\x28"); }, false},
        {"a lone continuation byte", [](const QByteArray& b) { return QByteArray(b).insert(b.size() / 3, "\x80"); },
         false},
        {"cut inside its last character", [](const QByteArray& b) { return b + "\xD0\x9E\xD0"; }, false},
        {"cut after its last line", [](const QByteArray& b) { return b + "\n\xE4\xB8"; }, false},
        {"first line no JSON, cut", [](const QByteArray& b) { return "# exported\n" + b + "\xF0\x9F\x98"; },
         false},
        {"a mark, cut", [&](const QByteArray& b) { return mark + b.trimmed() + "\xE2\x80"; }, false},
    };
    QTemporaryDir dir;
    const double since = double(QDateTime::currentMSecsSinceEpoch());
    const QStringList fixtures =
        QDir(sourceDir() + "/tests/import/fixtures").entryList(QDir::Files, QDir::Name);
    ASSERT_GE(fixtures.size(), 9);
    for (const QString& fixture : fixtures) {
        for (const auto& way : ways) {
            SCOPED_TRACE(fixture.toStdString() + ", " + way.name);
            const QByteArray bytes = way.put(fixtureBytes(fixture));
            const QString path = writeFile(dir, fixture, bytes);
            const ParsedFile batched = SessionScript::shared().parseFile(path).result();
            const ParsedFile whole = wholeTextHost().parseFile(path).result();
            ASSERT_EQ(int(batched.outcome), int(whole.outcome));
            if (!way.text) {
                EXPECT_EQ(int(whole.outcome), int(ParsedFile::Outcome::notText));
                continue;
            }
            ASSERT_EQ(batched.records.size(), whole.records.size());
            for (qsizetype i = 0; i < whole.records.size(); ++i)
                EXPECT_EQ(shown(batched.records[i].object(), since), shown(whole.records[i].object(), since));
            // Decoded as the file is: a mark that starts it is dropped.
            const QString text = QString::fromUtf8(bytes);
            const QList<QJsonObject> alone = scriptAlone(text);
            ASSERT_EQ(whole.records.size(), alone.size());
            const QList<QJsonObject> wholeText = objects(wholeTextHost().parse(text).result());
            const QList<QJsonObject> fromText = readSessions(text);
            ASSERT_EQ(wholeText.size(), alone.size());
            ASSERT_EQ(fromText.size(), alone.size());
            for (qsizetype i = 0; i < alone.size(); ++i) {
                EXPECT_EQ(shown(whole.records[i].object(), since), shown(alone[i], since));
                EXPECT_EQ(shown(wholeText[i], since), shown(alone[i], since));
                EXPECT_EQ(shown(fromText[i], since), shown(alone[i], since));
            }
        }
    }
}

// A file of nothing but blank lines holds no chat, and reading it costs no
// parse per line (the benchmark shows the time); a blank line among data
// is skipped, never counted as bad.
TEST(ReaderLines, BlankLinesAreNoLines) {
    QTemporaryDir dir;
    const QByteArray claude = fixtureBytes("claude_code.jsonl");
    const ParsedFile blank =
        SessionScript::shared().parseFile(writeFile(dir, "blank.jsonl", QByteArray("\n \r\n\t\n").repeated(20000))).result();
    EXPECT_EQ(int(blank.outcome), int(ParsedFile::Outcome::noChats));
    // Three blank lines between every two lines of data, more than the bad
    // lines the reader tolerates.
    const double since = double(QDateTime::currentMSecsSinceEpoch());
    const ParsedFile plain = SessionScript::shared().parseFile(writeFile(dir, "plain.jsonl", claude)).result();
    const ParsedFile spaced =
        SessionScript::shared()
            .parseFile(writeFile(dir, "spaced.jsonl", QByteArray(claude).replace("\n", "\n\n  \n\r\n")))
            .result();
    ASSERT_EQ(int(spaced.outcome), int(ParsedFile::Outcome::read));
    ASSERT_EQ(spaced.records.size(), plain.records.size());
    for (qsizetype i = 0; i < plain.records.size(); ++i)
        EXPECT_EQ(shown(spaced.records[i].object(), since), shown(plain.records[i].object(), since));
}

TEST(ReaderLines, BadBytesAnywhereMakeTheFileNoText) {
    QTemporaryDir dir;
    QByteArray bytes = fixtureBytes("claude_code.jsonl");
    bytes.insert(bytes.indexOf('\n') + 20, "\xC3\x28");  // in the second line
    const ParsedFile r = SessionScript::shared().parseFile(writeLinesFile(dir, "bad.jsonl", bytes)).result();
    EXPECT_EQ(int(r.outcome), int(ParsedFile::Outcome::notText));
    EXPECT_TRUE(r.records.isEmpty());
}

TEST(ReaderLines, WireTextIsTrimmedOnlyWhereItsEndsAreWhiteSpace) {
    const struct {
        const char* name;
        QByteArray text;
        QString wire;
    } cases[] = {
        {"plain", "Done.", "Done."},
        {"spaces around", "  Done.\\n\\t", "Done."},
        {"inner spaces kept", "a  \\n\\n  b", "a  \n\n  b"},
        {"no-break space", "\u00a0Done.\u00a0", "Done."},
        {"ends in a quote", "say \\\"hi\\\"", "say \"hi\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray lines =
            R"({"type":"user","uuid":"u","message":{"role":"user","content":"Go"}})"
            "\n"
            R"({"type":"assistant","uuid":"a","message":{"role":"assistant","content":[{"type":"text","text":")" +
            c.text + R"("}]}})" + "\n";
        for (const QList<QJsonObject>& records :
             {objects(wholeTextHost().parse(QString::fromUtf8(lines)).result()), readSessions(QString::fromUtf8(lines))}) {
            ASSERT_EQ(records.size(), 1);
            EXPECT_EQ(message(records[0], 1)["wire"].toArray()[0].toObject()["content"].toString(), c.wire);
        }
    }
}
