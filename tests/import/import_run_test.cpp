// The import run against the service double: what is stored, what is
// reloaded and opened, and which notice the user reads.
#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>

#include "app/store_fixture.h"
#include "import_support.h"

namespace {

class ImportRun : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        serveChats("[]");
    }
    QUrl file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return QUrl::fromLocalFile(path);
    }
    // A Claude Code session under its own session id.
    QUrl claude(const QString& name, const QByteArray& sid) {
        return file(name, fixtureBytes("claude_code.jsonl").replace("7d1e", sid));
    }
    static QByteArray chatPath(const QString& hashInput) { return "/api/chats/ci" + sessionHash(hashInput).toUtf8(); }
    int run(const QList<QUrl>& urls) { return QCoro::waitFor(store->importSessions(urls)); }
    // The notice shown last, though it may have gone since.
    QString toastText() const { return toasts.last() ? toasts.last()->text : QString(); }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(ImportRun, StoresTheSessionReportsTheOtherFileAndOpensTheChat) {
    const QByteArray path = chatPath("claude-code:7d1e");
    svc.on("PUT", path, Answer::empty(200));
    const double before = double(QDateTime::currentMSecsSinceEpoch());
    EXPECT_EQ(run({claude("s.jsonl", "7d1e"), file("notes.txt", "hello\n")}), 1);

    const auto puts = svc.requestsTo("PUT", path);
    ASSERT_EQ(puts.size(), 1);
    const QJsonObject body = puts[0].json();
    EXPECT_EQ(body.keys(), QStringList({"created", "messages", "title", "updated"}));
    EXPECT_EQ(body["title"].toString(), "Claude Code · Fix the flaky build");
    EXPECT_EQ(body["created"].toDouble(), 1740823200123.0);
    EXPECT_GE(body["updated"].toDouble(), before);  // the time of storing, not of the session
    EXPECT_EQ(body["messages"].toArray().size(), 3);
    // Reloaded after storing, then opened.
    const auto& all = svc.requests();
    const auto putAt = std::find_if(all.begin(), all.end(), [](const auto& r) { return r.method == "PUT"; });
    ASSERT_NE(putAt, all.end());
    EXPECT_TRUE(
        std::any_of(putAt, all.end(), [](const auto& r) { return r.method == "GET" && r.path == "/api/chats"; }));
    EXPECT_EQ(store->selection(), std::optional<QString>("ci" + sessionHash("claude-code:7d1e")));
    // The success notice replaced the one about the text file.
    EXPECT_EQ(toastText(), "Импортировано из Claude Code: продолжайте чат");
    EXPECT_TRUE(toasts.last()->ok);
}

TEST_F(ImportRun, FilesWithoutChatsAreNamedFiveAtMost) {
    QList<QUrl> urls;
    for (int i = 1; i <= 7; ++i) urls << file(QString("n%1.txt").arg(i), "no session");
    EXPECT_EQ(run(urls), 0);
    EXPECT_EQ(toastText(), "Это не файл сессии: n1.txt, n2.txt, n3.txt, n4.txt, n5.txt");
    EXPECT_FALSE(toasts.last()->ok);
    EXPECT_TRUE(svc.requests().isEmpty());  // nothing stored, the list not reloaded
}

TEST_F(ImportRun, AnEmptyFolderSaysNothing) {
    QDir().mkpath(dir.filePath("empty"));
    EXPECT_EQ(run({QUrl::fromLocalFile(dir.filePath("empty")), QUrl::fromLocalFile(dir.filePath("gone.jsonl"))}), 0);
    EXPECT_FALSE(store->toast());
    EXPECT_TRUE(svc.requests().isEmpty());
}

TEST_F(ImportRun, SeveralChatsCountTheirSourcesInOrder) {
    for (const char* sid : {"c1", "c2", "c3"})
        svc.on("PUT", chatPath(QString("claude-code:") + sid), Answer::empty(200));
    svc.on("PUT", chatPath("codex:0196-abc"), Answer::empty(200));
    EXPECT_EQ(run({claude("one.jsonl", "c1"), file("cx.jsonl", fixtureBytes("codex.jsonl")),
                   claude("d/two.jsonl", "c2"), claude("d/three.jsonl", "c3")}),
              4);
    EXPECT_EQ(svc.requestsTo("PUT", chatPath("claude-code:c2")).size(), 1);
    EXPECT_EQ(toastText(), "Импортировано 4 чата (Claude Code, Codex)");
    EXPECT_EQ(store->selection(), std::optional<QString>("ci" + sessionHash("claude-code:c1")));
}

TEST_F(ImportRun, FailedStoresAreCountedOutAndReported) {
    // Every store refused: the failure with the service's reason, nothing opened.
    svc.on("PUT", chatPath("claude-code:f1"), Answer::json(500, QByteArray(R"({"error":"boom"})")));
    svc.on("PUT", chatPath("claude-code:f2"), Answer::empty(200));
    EXPECT_EQ(run({claude("f1.jsonl", "f1")}), 0);
    EXPECT_EQ(toastText(), "Не удалось импортировать чаты");
    EXPECT_TRUE(toasts.last()->detail.has_value());
    EXPECT_FALSE(toasts.last()->ok);
    EXPECT_FALSE(store->selection());
    EXPECT_TRUE(svc.requestsTo("GET", "/api/chats").isEmpty());

    // One of two refused: the stored one is opened and both counts are told.
    EXPECT_EQ(run({claude("f1.jsonl", "f1"), claude("f2.jsonl", "f2")}), 1);
    EXPECT_EQ(toastText(), "Сохранено чатов: 1 из 2");
    EXPECT_FALSE(toasts.last()->ok);
    EXPECT_EQ(store->selection(), std::optional<QString>("ci" + sessionHash("claude-code:f2")));
}

TEST_F(ImportRun, AGenericListReadsAsImportedFromChat) {
    svc.on("PUT", chatPath("messages:hi2"), Answer::empty(200));
    EXPECT_EQ(run({file("m.ndjson", fixtureBytes("messages.ndjson"))}), 1);
    EXPECT_EQ(toastText(), "Импортировано из «Чат»: продолжайте чат");
}

// Without its reader module the import says so in a sentence of the program's
// own; the loader's words go to the log. The module is taken only as the
// one file beside the program, never a namesake in a folder below it.
TEST_F(ImportRun, AMissingReaderModuleIsToldInOurWords) {
    QTemporaryDir place;
    QDir().mkpath(place.filePath("haswell"));
    ASSERT_TRUE(QFile::copy(SessionScript::modulePath(), place.filePath("haswell/liblibtavlen_reader_engine.so")));
    const struct ScriptBack {
        ~ScriptBack() { SessionScript::replaceSharedForTests(QString()); }
    } scriptBack;
    SessionScript::replaceSharedForTests(place.filePath("libtavlen_reader_engine.so"));
    const int stored = run({claude("s.jsonl", "7d1e")});
    SessionScript::replaceSharedForTests(QString());
    EXPECT_EQ(stored, 0);
    ASSERT_TRUE(toasts.last());
    EXPECT_EQ(toasts.last()->text, "Не удалось загрузить модуль чтения сессий");
    EXPECT_EQ(toasts.last()->detail,
              std::optional<QString>("Модуль чтения сессий отсутствует или повреждён: переустановите программу."));
    EXPECT_TRUE(svc.requestsTo("PUT", chatPath("claude-code:7d1e")).isEmpty());
}
