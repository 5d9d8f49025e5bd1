// JSON-lines files are split and parsed by the host and handed to the script
// in batches; every text must give exactly the records that the script's own
// reading of the whole text gives.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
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

// Byte-order marks wherever a file may carry them: every fixture, with marks
// put in, gives the same records read whole, read from its file in batches,
// and read from its text in batches. A mark that starts a line is no white
// space to the JSON parser, so such a line is a bad line either way.
TEST(ReaderLines, MarksAnywhereGiveTheSameRecordsEveryWay) {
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
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray&)> put;
    } ways[] = {
        {"one at the start", [&](const QByteArray& b) { return mark + b; }},
        {"three at the start", [&](const QByteArray& b) { return mark + mark + mark + b; }},
        {"on every line", [&](const QByteArray& b) { return everyLine(b, 1); }},
        {"on every third line", [&](const QByteArray& b) { return everyLine(b, 3); }},
        {"on lines of their own", [&](const QByteArray& b) { return QByteArray(b).replace("\n", "\n" + mark + "\n"); }},
        {"inside the second line",
         [&](const QByteArray& b) {
             QByteArray out = b;
             const qsizetype at = out.indexOf('\n');
             return at < 0 ? out : out.insert(at + 2, mark);
         }},
        {"after blank lines", [&](const QByteArray& b) { return "\n\r\n  \n" + mark + b; }},
    };
    QTemporaryDir dir;
    const double since = double(QDateTime::currentMSecsSinceEpoch());
    const QStringList fixtures =
        QDir(sourceDir() + "/tests/import/fixtures").entryList(QDir::Files, QDir::Name);
    ASSERT_GE(fixtures.size(), 9);
    for (const QString& fixture : fixtures) {
        for (const auto& way : ways) {
            SCOPED_TRACE(fixture.toStdString() + ", marks " + way.name);
            const QByteArray bytes = way.put(fixtureBytes(fixture));
            const QString path = writeFile(dir, fixture, bytes);
            const QList<QJsonObject> whole = objects(wholeTextHost().parse(QString::fromUtf8(bytes)).result());
            const ParsedFile fromFile = SessionScript::shared().parseFile(path).result();
            const QList<QJsonObject> fromText = readSessions(QString::fromUtf8(bytes));
            ASSERT_EQ(fromFile.records.size(), whole.size());
            ASSERT_EQ(fromText.size(), whole.size());
            for (qsizetype i = 0; i < whole.size(); ++i) {
                EXPECT_EQ(shown(fromFile.records[i].object(), since), shown(whole[i], since));
                EXPECT_EQ(shown(fromText[i], since), shown(whole[i], since));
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
