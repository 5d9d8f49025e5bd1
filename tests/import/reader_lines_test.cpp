// JSON-lines files are split and parsed by the host and handed to the script
// in batches; every text must give exactly the records that the script's own
// reading of the whole text gives.
#include <QDateTime>
#include <QTemporaryDir>

#include "import_support.h"

namespace {

// The built-in script without its line entry: every text goes whole to
// `parse`, which is what the batched reading must agree with.
SessionScript& wholeTextHost() {
    static SessionScript* host = [] {
        QString source = SessionScript::builtInSource();
        source.replace(QStringLiteral("readLines: readLines,"), QString());
        source.replace(QStringLiteral("records: records,"), QString());
        return new SessionScript(source);
    }();
    return *host;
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
