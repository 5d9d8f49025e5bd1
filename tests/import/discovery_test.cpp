// Which files an import reads and which local sessions the sheet offers,
// on folder trees made for each case.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/session_importer.h"
#include "import_support.h"

namespace {

// Each test builds a real folder tree in a temporary directory, has SessionImporter search it, and
// compares the names, order and counts that come back. Files hold nothing but a run of one letter,
// so results depend on paths, sizes, dates and links, not on content. Bare file names are compared
// where possible, because the temporary path differs from run to run. A tree lasts only as long as
// its QTemporaryDir, which removes it when the test ends.
QString make(const QString& path, qint64 size = 10, const QDateTime& modified = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(size, 'x'));
    f.close();
    if (modified.isValid()) {
        // The date is set in a second opening, after close has flushed the content, since a later
        // write would move the modification time back to now. ReadWrite keeps the bytes, where
        // WriteOnly alone would truncate the file to 0.
        f.open(QIODevice::ReadWrite);
        f.setFileTime(modified, QFileDevice::FileModificationTime);
    }
    return path;
}

QStringList names(const QList<QUrl>& urls) {
    QStringList out;
    for (const QUrl& u : urls) out << QFileInfo(u.toLocalFile()).fileName();
    return out;
}

}  // namespace

TEST(LocalSessions, OffersAgentFilesNewestFirstWithTheirProjects) {
    QTemporaryDir home;
    // A day back, so that even the latest date used here, t0 plus 300 seconds, is still in the
    // past.
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addDays(-1);
    const QString claude = home.filePath(".claude/projects/-home-ana-my-app/");
    make(claude + "a.jsonl", 100, t0);
    make(claude + "b.jsonl", 100, t0.addSecs(60));
    make(claude + "same1.jsonl", 5, t0.addSecs(30));
    make(home.filePath(".codex/sessions/2025/04/02/rollout-1.jsonl"), 50, t0.addSecs(30));
    // The entries that must be left out are dated later than the accepted ones, so a wrongly
    // accepted one would come first and shift every index below.
    make(claude + "empty.jsonl", 0, t0.addSecs(120));  // 0 bytes
    make(claude + "CAPS.JSONL", 10, t0.addSecs(120));  // the extension is exactly jsonl
    make(claude + "notes.json", 10, t0.addSecs(120));
    make(home.filePath(".claude/other.jsonl"), 10, t0.addSecs(120));  // outside the agent folders
    // A link into a folder outside is not followed.
    QTemporaryDir outside;
    make(outside.filePath("deep/secret.jsonl"), 10, t0.addSecs(300));
    QFile::link(outside.filePath("deep"), claude + "linked");
    QFile::link(outside.filePath("deep/secret.jsonl"), claude + "link.jsonl");

    const QList<SessionImporter::Found> found = SessionImporter::local(60, home.path());
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found[0].url.fileName(), "b.jsonl");
    // Equal dates keep the order of discovery: the Claude Code folder first.
    EXPECT_EQ(found[1].url.fileName(), "same1.jsonl");
    EXPECT_EQ(found[2].url.fileName(), "rollout-1.jsonl");
    EXPECT_EQ(found[3].url.fileName(), "a.jsonl");
    EXPECT_EQ(found[0].agent, "Claude Code");
    EXPECT_EQ(found[0].project, "/home/ana/my/app");  // every hyphen reads as a slash
    EXPECT_EQ(found[0].size, 100);
    EXPECT_EQ(found[2].agent, "Codex");
    EXPECT_EQ(found[2].project, "");
    // The first argument is the limit: 60 leaves all four files, 2 cuts the list.
    EXPECT_EQ(SessionImporter::local(2, home.path()).size(), 2);
    EXPECT_TRUE(SessionImporter::local(60, home.filePath("nowhere")).isEmpty());
}

TEST(DroppedFiles, FoldersAreSearchedFiveLevelsDownAndCapped) {
    QTemporaryDir root;
    const QString a = root.filePath("a/");
    // 100 files more than the cap of 500.
    for (int i = 0; i < 600; ++i) make(a + QString("s%1.jsonl").arg(i, 3, 10, QLatin1Char('0')));
    const QString b = root.filePath("b/");
    make(b + "1/one.json");
    // Entries directly in b count as level 1, so this file is at level 5, the last one searched.
    // Its capitals are accepted here, unlike in the search for local sessions.
    make(b + "1/2/3/4/five.NDJSON");
    make(b + "1/2/3/4/5/six.jsonl");  // level 6
    make(b + "1/notes.txt");
    QDir().mkpath(b + "folder.json");  // chosen by name alone
    const QString single = make(root.filePath("single.txt"));

    const auto capped = SessionImporter::files({QUrl::fromLocalFile(a)});
    EXPECT_EQ(capped.size(), 500);
    // The cap is shared by all dropped folders: a uses up the 500, and nothing from b is added.
    EXPECT_EQ(SessionImporter::files({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}).size(), 500);
    const auto plus = SessionImporter::files({QUrl::fromLocalFile(a), QUrl::fromLocalFile(single)});
    // A file given directly does not count against the cap: 500 + 1.
    EXPECT_EQ(plus.size(), 501);
    EXPECT_EQ(plus.last().toLocalFile(), single);

    QStringList got = names(SessionImporter::files({QUrl::fromLocalFile(b)}));
    // Sorted because the order within a folder is not what this case checks.
    got.sort();
    EXPECT_EQ(got, QStringList({"five.NDJSON", "folder.json", "one.json"}));
    // A file is taken whatever its name, twice if given twice; a missing one is passed over.
    EXPECT_EQ(
        names(SessionImporter::files({QUrl::fromLocalFile(single), QUrl::fromLocalFile(root.filePath("gone.jsonl")),
                                      QUrl::fromLocalFile(single)})),
        QStringList({"single.txt", "single.txt"}));
}

TEST(DroppedFiles, LinksInsideADroppedFolderAreNotFollowed) {
    QTemporaryDir root, outside;
    make(outside.filePath("private/keys.json"));
    make(root.filePath("drop/real.jsonl"));
    QFile::link(outside.filePath("private"), root.filePath("drop/link"));
    // The name has a fitting extension, so only being a link keeps it out.
    QFile::link(outside.filePath("private/keys.json"), root.filePath("drop/keys.json"));
    EXPECT_EQ(names(SessionImporter::files({QUrl::fromLocalFile(root.filePath("drop"))})), QStringList({"real.jsonl"}));
}

TEST(SourceLabels, KnownIdsAndOthers) {
    EXPECT_EQ(SessionImporter::label("claude-code"), "Claude Code");
    EXPECT_EQ(SessionImporter::label("messages"), "«Чат»");
    // An unknown id comes back unchanged.
    EXPECT_EQ(SessionImporter::label("other"), "other");
}
