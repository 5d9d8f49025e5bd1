// The library's folder, index and demonstration files on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "engine/library.h"
#include "library/demo_pictures.h"
#include "service/paths.h"
#include "support/service_double.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

class LibraryStorage : public ::testing::Test {
protected:
    QString folder(const QString& scope) const { return Paths::dataDir() + "/library/" + scope; }
    void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QJsonObject entry(const QString& id, const QString& file, double at = 1) {
        return QJsonObject{{"id", id}, {"prompt", "p"}, {"file", file}, {"createdAt", at}};
    }
    // Turns the library on for `scope` and waits until its index is read.
    void open(const QString& scope) {
        library.use(scope);
        ASSERT_TRUE(waitUntil([&] { return !library.loading(); }));
    }
    QTemporaryDir root;
    PathsRootGuard rootSet{root.path()};
    Library library;
};

}  // namespace

TEST_F(LibraryStorage, ScopeMustBeTheWholeAsciiText) {
    const struct {
        QString scope;
        bool on;
    } cases[] = {{"u42", true},  {"7", true},      {"u42\n", false}, {"\nu42", false}, {"u42 ", false},
                 {"u٤٢", false}, {"u４２", false}, {"ab12", false},  {"U42", false},   {"u", false},
                 {"u4x", false}, {"", false},      {"../7", false},  {"u4/2", false}};
    for (const auto& c : cases) {
        library.use(c.scope);
        EXPECT_EQ(library.dir().has_value(), c.on) << c.scope.toStdString();
        if (!c.on) EXPECT_TRUE(library.items().isEmpty());
    }
    // Nothing was created for a refused scope.
    EXPECT_EQ(QDir(Paths::dataDir() + "/library").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"7", "u42"}));
}

TEST_F(LibraryStorage, EntriesNamingAnythingButABareFileAreMissing) {
    const QString dir = folder("u1");
    write(dir + "/good.png", "x");
    write(dir + "/sub/in.png", "x");
    write(root.path() + "/outside.png", "keep me");
    write(dir + "/.hidden.png", "x");
    write(dir + "/script.sh", "x");
    const QJsonArray index{entry("ok", "good.png", 9),
                           entry("up", "../../../outside.png", 8),
                           entry("abs", root.path() + "/outside.png", 7),
                           entry("sub", "sub/in.png", 6),
                           entry("dot", ".", 5),
                           entry("dotdot", "..", 4),
                           entry("hidden", ".hidden.png", 3),
                           entry("other", "script.sh", 2),
                           entry("back", "sub\\in.png", 1)};
    write(dir + "/index.json", QJsonDocument(index).toJson());
    open("u1");
    ASSERT_EQ(library.items().size(), 1);
    EXPECT_EQ(library.items()[0].id, "ok");

    // Asked for directly, a bad entry has no location, so deleting it touches nothing outside.
    const Picture escape{"up", "p", "../../../outside.png", 1, std::nullopt, std::nullopt};
    EXPECT_FALSE(library.url(escape));
    library.remove(escape);
    library.finishDiskWork();
    EXPECT_EQ(read(root.path() + "/outside.png"), "keep me");
    EXPECT_TRUE(QFile::exists(dir + "/good.png"));
}

// Two entries of an index may name one file (written by hand, or two
// indexes put together): the file goes only with the last entry that names
// it, whether the entries go one by one or together.
TEST_F(LibraryStorage, AFileGoesOnlyWithItsLastEntry) {
    const struct {
        const char* name;
        QList<QStringList> removals;  // ids, one list a deletion
        bool sharedLeft, ownLeft;     // whether "shared.png" and "own.png" are still there
    } cases[] = {
        {"one of two", {{"a"}}, true, true},
        {"one of two with another", {{"a", "c"}}, true, false},
        {"both, one by one", {{"a"}, {"b"}}, false, true},
        {"both together", {{"a", "b"}}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString scope = QStringLiteral("u%1").arg(&c - cases);
        const QString dir = folder(scope);
        write(dir + "/shared.png", "shared");
        write(dir + "/own.png", "own");
        write(dir + "/index.json",
              QJsonDocument(QJsonArray{entry("a", "shared.png", 3), entry("b", "shared.png", 2), entry("c", "own.png", 1)})
                  .toJson());
        open(scope);
        ASSERT_EQ(library.items().size(), 3);
        qsizetype removed = 0;
        for (const QStringList& ids : c.removals) {
            removed += ids.size();
            QList<Picture> going;
            for (const Picture& p : library.items())
                if (ids.contains(p.id)) going << p;
            library.remove(going);
        }
        library.finishDiskWork();
        EXPECT_EQ(QFile::exists(dir + "/shared.png"), c.sharedLeft);
        EXPECT_EQ(QFile::exists(dir + "/own.png"), c.ownLeft);
        // Read again, the library lists the entries left, each with its file.
        open(scope);
        EXPECT_EQ(library.items().size(), 3 - removed);
        for (const Picture& p : library.items()) EXPECT_TRUE(QFile::exists(dir + "/" + p.file)) << p.id.toStdString();
    }
}

TEST_F(LibraryStorage, AnUnreadableIndexIsMovedAsideBeforeTheNextWrite) {
    const QString dir = folder("u2");
    const QByteArray broken = R"([{"id":"a","prompt":"p","file":"a.png","createdAt":"yesterday"}])";
    write(dir + "/index.json", broken);
    write(dir + "/a.png", "x");
    open("u2");
    EXPECT_TRUE(library.items().isEmpty());
    EXPECT_EQ(read(dir + "/index.json"), broken);  // loading alone writes nothing

    ASSERT_TRUE(library.add("png", "image/png", "new"));
    library.finishDiskWork();
    const QStringList aside = QDir(dir).entryList({"index.json.bad-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(read(dir + "/" + aside[0]), broken);
    EXPECT_EQ(QJsonDocument::fromJson(read(dir + "/index.json")).array().size(), 1);

    // Only once: the next write replaces the index it wrote itself.
    ASSERT_TRUE(library.add("png", "image/png", "newer"));
    library.finishDiskWork();
    EXPECT_EQ(QDir(dir).entryList({"index.json.bad-*"}, QDir::Files).size(), 1);

    // Text that is not JSON at all is kept the same way.
    const QString other = folder("u3");
    write(other + "/index.json", "not json");
    open("u3");
    library.remove(Picture{"x", "p", "x.png", 1, std::nullopt, std::nullopt});
    library.finishDiskWork();
    ASSERT_EQ(QDir(other).entryList({"index.json.bad-*"}, QDir::Files).size(), 1);
}

TEST_F(LibraryStorage, FoldersAndFilesAreTheOwnersAlone) {
    open("u5");
    const auto picture = library.add("bytes", "image/jpeg", "p");
    ASSERT_TRUE(picture);
    library.finishDiskWork();
    const QFileDevice::Permissions folderOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                QFileDevice::ExeUser;
    const QFileDevice::Permissions fileOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    EXPECT_EQ(QFileInfo(Paths::dataDir() + "/library").permissions(), folderOnly);
    EXPECT_EQ(QFileInfo(folder("u5")).permissions(), folderOnly);
    EXPECT_EQ(QFileInfo(*library.url(*picture)).permissions(), fileOnly);
    EXPECT_EQ(QFileInfo(folder("u5") + "/index.json").permissions(), fileOnly);
}

TEST_F(LibraryStorage, DemoPicturesAreDrawnAfterwardsInAPrivateFolder) {
    const DemoArtistGuard artistBack;
    DemoPictures::install();
    QSignalSpy drawn(&library, &Library::filesChanged);
    library.demo();
    const QString first = *library.url(library.items()[0]);
    EXPECT_FALSE(QFile::exists(first));  // not while the caller waits
    ASSERT_TRUE(drawn.wait(5000));
    const QFileInfo info(first);
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(info.absolutePath()).permissions() & (QFileDevice::ExeOther | QFileDevice::ExeGroup),
              QFileDevice::Permissions());
    // The coffee-shop logo: the brand colour at the edge, the face's dark disc in the middle.
    const QImage image(first);
    ASSERT_EQ(image.size(), QSize(360, 360));
    const QColor edge = image.pixelColor(4, 4), middle = image.pixelColor(180, 140);
    EXPECT_GT(edge.red(), 200);
    EXPECT_LT(middle.lightness(), 60);
    EXPECT_NE(image.pixelColor(180, 180), QColor(Qt::white));
}

// Only regular files of the folder itself are pictures: a link named like
// one would show a file from elsewhere, and is left out with the entry that
// names it.
TEST_F(LibraryStorage, LinksInTheFolderAreNotListed) {
    const QString dir = folder("u6");
    write(dir + "/real.png", "x");
    write(root.path() + "/elsewhere/secret.png", "not ours");
    ASSERT_TRUE(QFile::link(root.path() + "/elsewhere/secret.png", dir + "/link.png"));
    ASSERT_TRUE(QFile::link(root.path() + "/elsewhere", dir + "/folder.png"));
    const QJsonArray index{entry("real", "real.png", 3), entry("link", "link.png", 2),
                           entry("folder", "folder.png", 1)};
    write(dir + "/index.json", QJsonDocument(index).toJson());
    open("u6");
    ASSERT_EQ(library.items().size(), 1);
    EXPECT_EQ(library.items()[0].id, "real");
}

// Run only by the test below, as a process of its own: deletes every
// picture of the library it is pointed at, and waits to be killed.
TEST_F(LibraryStorage, DISABLED_ChildDeletingEverythingUntilKilled) {
    const QString data = qEnvironmentVariable("TAVLEN_LIBRARY_CHILD_ROOT");
    if (data.isEmpty()) GTEST_SKIP();
    Paths::setRootForTests(data);
    open("u9");
    library.remove(library.items());
    library.finishDiskWork();
    QTest::qWait(120000);
}

// The program killed while it deletes thousands of pictures at once: the
// index still parses and, read again, lists exactly the files that remain.
TEST_F(LibraryStorage, KilledWhileDeletingItLeavesAValidIndexOfWhatRemains) {
    constexpr int kCount = 5000;
    const QString dir = folder("u9");
    QJsonArray index;
    for (int i = 0; i < kCount; ++i) {
        const QString file = QStringLiteral("p%1.png").arg(i);
        write(dir + "/" + file, "x");
        index.append(entry(QStringLiteral("p%1").arg(i), file, i));
    }
    write(dir + "/index.json", QJsonDocument(index).toJson(QJsonDocument::Compact));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVLEN_LIBRARY_CHILD_ROOT", root.path());
    // A sharded run's split would leave the child with no test to run.
    env.remove("GTEST_TOTAL_SHARDS");
    env.remove("GTEST_SHARD_INDEX");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=LibraryStorage.DISABLED_ChildDeletingEverythingUntilKilled",
                 "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForStarted(30000));
    // The newest picture goes first: killed as soon as it is gone.
    const QString first = dir + "/p" + QString::number(kCount - 1) + ".png";
    QElapsedTimer waited;
    waited.start();
    while (QFile::exists(first) && waited.elapsed() < 120000) QThread::usleep(100);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_FALSE(QFile::exists(first));

    QSet<QString> remaining;
    for (const QString& name : QDir(dir).entryList({"p*.png"}, QDir::Files)) remaining.insert(name);
    RecordProperty("remaining", int(remaining.size()));
    ASSERT_TRUE(QJsonDocument::fromJson(read(dir + "/index.json")).isArray());
    open("u9");
    QSet<QString> listed;
    for (const Picture& p : library.items()) listed.insert(p.file);
    EXPECT_EQ(listed, remaining);
}
