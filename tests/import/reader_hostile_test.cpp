// Hostile files end with a clear outcome and never crash: cut lines, huge
// files, binary data, deep nesting and records with members missing.
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "import_support.h"

namespace {
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
}  // namespace

TEST(ReaderHostile, TruncatedLastLineStillReadsTheRest) {
    QByteArray bytes = fixtureBytes("claude_code.jsonl");
    bytes.chop(40);  // the last line ends mid-object
    const auto records = readSessions(QString::fromUtf8(bytes));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0]["messages"].toArray().size(), 2);  // the cut command line is gone
}

TEST(ReaderHostile, MembersMissingOrOfTheWrongTypeAreSkipped) {
    const char* lines =
        "{\"type\":\"user\"}\n"
        "{\"type\":\"assistant\",\"message\":{}}\n"
        "{\"type\":\"assistant\",\"message\":{\"content\":[null,5,{\"type\":\"tool_use\"},{\"type\":\"text\",\"text\":"
        "7}]}}\n"
        "{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\"}]}}\n"
        "{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"still here\"}}\n"
        "{\"type\":\"assistant\",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"tool_use\",\"id\":null,"
        "\"name\":null,\"input\":null}]}}\n";
    const auto records = readSessions(QString::fromUtf8(lines));
    ASSERT_EQ(records.size(), 1);
    const QJsonArray messages = records[0]["messages"].toArray();
    // A stand-in question, the nameless call with its empty result, the
    // question, and the last call.
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(message(records[0], 0)["content"].toString(), "(imported session)");
    EXPECT_EQ(message(records[0], 2)["content"].toString(), "still here");
    // A tool call without id or name gets a made-up id and the name "tool".
    const QJsonObject call = message(records[0], 3)["parts"].toArray()[0].toObject()["call"].toObject();
    EXPECT_EQ(call["name"].toString(), "tool");
    EXPECT_EQ(call["args"].toString(), "{}");
    EXPECT_TRUE(call["id"].toString().startsWith("mt"));

    const QString trees =
        R"({"mapping":{"a":{"parent":"b","children":["b"],"message":{"author":{"role":"user"},"content":{"parts":["loop"]}}},
                                          "b":{"parent":"a","children":["a"],"message":{"author":{"role":"assistant"},"content":{"parts":["back"]}}}},
                              "current_node":"a"})";
    const auto loop = readSessions(trees);  // parent links in a circle stop at the first node met twice
    ASSERT_EQ(loop.size(), 1);
    EXPECT_EQ(loop[0]["messages"].toArray().size(), 3);  // stand-in, "back", "loop"
}

TEST(ReaderHostile, DeepNestingIsRefusedNotRecursedInto) {
    const int depth = 200'000;
    const QString deep = QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
    EXPECT_TRUE(readSessions(deep).isEmpty());
    const QString objects = QString("{\"a\":").repeated(depth) + "1" + QString(depth, QLatin1Char('}'));
    EXPECT_TRUE(readSessions(objects).isEmpty());
    // One deep line among good lines is one bad line.
    const QString lines = fixtureText("codex.jsonl") + "\n" + deep + "\n";
    EXPECT_EQ(readSessions(lines).size(), 1);
}

TEST(ReaderHostile, FilesEndWithTheirOutcome) {
    QTemporaryDir dir;
    QByteArray binary(200'000, Qt::Uninitialized);
    for (char& c : binary) c = char(QRandomGenerator::global()->bounded(256));
    QByteArray zeros(1000, '\0');
    QByteArray latin1 = "{\"role\":\"user\",\"content\":\"caf\xe9\"}\n";
    const QString fifo = dir.filePath("pipe.jsonl");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const struct {
        QString path;
        ParsedFile::Outcome outcome;
    } cases[] = {
        {writeFile(dir, "random.bin", binary), ParsedFile::Outcome::notText},
        {writeFile(dir, "latin1.jsonl", latin1), ParsedFile::Outcome::notText},
        {writeFile(dir, "zeros.json", zeros), ParsedFile::Outcome::noChats},
        {writeFile(dir, "empty.jsonl", QByteArray()), ParsedFile::Outcome::noChats},
        {writeFile(dir, "notes.txt", "just some notes\n"), ParsedFile::Outcome::noChats},
        {writeFile(dir, "codex.jsonl", fixtureBytes("codex.jsonl")), ParsedFile::Outcome::read},
        {dir.filePath("missing.jsonl"), ParsedFile::Outcome::unreadable},
        {dir.path(), ParsedFile::Outcome::unreadable},   // a folder named like a file
        {"/dev/zero", ParsedFile::Outcome::unreadable},  // a device never ends
        {fifo, ParsedFile::Outcome::unreadable},         // nor does a pipe nobody writes to
    };
    for (const auto& c : cases) {
        const ParsedFile r = SessionScript::shared().parseFile(c.path).result();
        EXPECT_EQ(int(r.outcome), int(c.outcome)) << c.path.toStdString();
        EXPECT_EQ(r.records.isEmpty(), c.outcome != ParsedFile::Outcome::read);
    }
}

TEST(ReaderHostile, SizeLimitIsExactAndBigFilesRead) {
    QTemporaryDir dir;
    // Sparse files: the size is checked before anything is read.
    const QString over = dir.filePath("over.jsonl");
    {
        QFile f(over);
        f.open(QIODevice::WriteOnly);
        f.resize(SessionScript::maxFileBytes + 1);
    }
    EXPECT_EQ(int(SessionScript::shared().parseFile(over).result().outcome), int(ParsedFile::Outcome::tooLarge));

    // 50 MB of one session, line by line.
    const QByteArray lineBytes =
        R"({"type":"assistant","uuid":"%1","message":{"role":"assistant","content":[{"type":"text","text":"answer text that is long enough to fill the file quickly, again and again"}]}})";
    QByteArray big = fixtureBytes("claude_code.jsonl");
    for (int i = 0; big.size() < 50'000'000; ++i)
        big += QByteArray(lineBytes).replace("%1", QByteArray::number(i)) + '\n';
    const ParsedFile r = SessionScript::shared().parseFile(writeFile(dir, "big.jsonl", big)).result();
    ASSERT_EQ(int(r.outcome), int(ParsedFile::Outcome::read));
    ASSERT_EQ(r.records.size(), 1);
    EXPECT_EQ(r.records[0].object()["title"].toString(), "Claude Code · Fix the flaky build");
}

TEST(ScriptHost, BrokenScriptsGiveNothingAndTheHostStaysUsable) {
    const QString cases[] = {
        "this is not javascript (",
        "var TavlenSessions = { parse: function () { throw new Error('boom'); } };",
        "var TavlenSessions = { parse: function () { return '{\"not\":\"a list\"}'; } };",
        "var TavlenSessions = { parse: function () { return '[1, 2]'; } };",
        "var TavlenSessions = { parse: function () { return 'undefined'; } };",
        "var TavlenSessions = { parse: 5 };",
    };
    for (const QString& source : cases) {
        SessionScript host(source);
        EXPECT_TRUE(host.parse("[]").result().isEmpty()) << source.toStdString();
        EXPECT_TRUE(host.parse("again").result().isEmpty()) << source.toStdString();
    }
    // The script is evaluated once: state it keeps shows on the second call.
    SessionScript counting(
        "var n = 0; var TavlenSessions = { parse: function (t, now) { n++; "
        "return JSON.stringify([{calls: n, text: t, nowIsNumber: typeof now === 'number'}]); } };");
    counting.parse("first").waitForFinished();
    const auto second = objects(counting.parse("a \"quoted\" text'); evil()").result());
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0]["calls"].toInt(), 2);
    EXPECT_EQ(second[0]["text"].toString(), "a \"quoted\" text'); evil()");  // an argument, never code
    EXPECT_TRUE(second[0]["nowIsNumber"].toBool());
}

TEST(ReaderHostile, AMissingEngineModuleIsAnOutcomeOfItsOwn) {
    // The reader's module found nowhere (a broken installation): every file
    // says so, and none is taken for a bad file.
    QTemporaryDir dir;
    SessionScript host(SessionScript::builtInSource(), dir.filePath("libtavlen_reader_engine.so"));
    const QString path = writeFile(dir, "s.jsonl", fixtureBytes("claude_code.jsonl"));
    for (int i = 0; i < 2; ++i) {
        const ParsedFile r = host.parseFile(path).result();
        EXPECT_EQ(int(r.outcome), int(ParsedFile::Outcome::noEngine));
        EXPECT_TRUE(r.records.isEmpty());
    }
    EXPECT_TRUE(host.parse(fixtureText("claude_code.jsonl")).result().isEmpty());
    // The module beside the test program reads the same file.
    EXPECT_EQ(SessionScript::shared().parseFile(path).result().records.size(), 1);
}
