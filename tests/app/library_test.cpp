/*
 * Checks the picture library against real files in a temporary folder: which scopes turn it on,
 * what adding, loading and removing do to the items and the index, and how the demo pictures
 * behave. The fixture points Paths at the temporary folder, so what the library writes can be read
 * back directly. Loading and writing finish after the call that starts them, so tests wait through
 * open() before using the items and call finishDiskWork() before reading the index.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "service/paths.h"
#include "engine/library.h"
#include "support/service_double.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

class LibraryTest : public ::testing::Test {
protected:
    QString folder(const QString& scope) { return Paths::dataDir() + "/library/" + scope; }
    // Reads the disk and not the library's memory. A missing index gives an empty array, just like
    // an empty one.
    QJsonArray index(const QString& scope) {
        QFile f(folder(scope) + "/index.json");
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).array();
    }
    // Turns the library on for `scope` and waits until its index is read.
    void open(const QString& scope) {
        library.use(scope);
        ASSERT_TRUE(waitUntil([&] { return !library.loading(); }));
    }
    // The order matters: members are destroyed from last to first, so the library goes before the
    // path guard, and the folder is deleted last.
    QTemporaryDir root;
    PathsRootGuard rootSet{root.path()};
    Library library;
};

}  // namespace

// A scope is at most one lower-case ASCII letter followed by ASCII digits. It becomes a folder
// name, so "../1" must not pass.
TEST_F(LibraryTest, OnlyScopesOfALetterAndDigitsTurnItOn) {
    struct Case {
        std::optional<QString> scope;
        bool on;
    } cases[] = {{QString("u42"), true},  {QString("7"), true},  {QString(""), false},    {QString("ab12"), false},
                 {QString("U42"), false}, {QString("u"), false}, {QString("u4x"), false}, {QString("../1"), false},
                 {QString("u٤٢"), false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        library.use(c.scope);
        // The same library is used throughout, so a refused scope must also turn off the one
        // before it: "" comes right after "7".
        EXPECT_EQ(library.dir().has_value(), c.on) << c.scope.value_or("<none>").toStdString();
        if (!c.on) EXPECT_TRUE(library.items().isEmpty());
    }
}

TEST_F(LibraryTest, AddStoresTheFileAndTheIndexNewestFirst) {
    EXPECT_FALSE(library.add("x", "image/png", "p"));  // off
    open("a1");
    const auto png = library.add("png-bytes", "image/png", "first");
    const auto jpg = library.add("jpg-bytes", "image/jpeg", "second", QString("c1"), QString("Chat"));
    const auto other = library.add("x", "IMAGE/JPEG", "third");
    ASSERT_TRUE(png && jpg && other);
    EXPECT_TRUE(png->file.endsWith(".png"));
    EXPECT_TRUE(jpg->file.endsWith(".jpg"));
    // The type is matched with its case: "IMAGE/JPEG" is not taken as JPEG and gets ".png".
    EXPECT_TRUE(other->file.endsWith(".png"));
    EXPECT_EQ(png->id, png->id.toLower());
    EXPECT_EQ(library.items().first().id, other->id);
    library.finishDiskWork();
    const QJsonArray idx = index("a1");
    ASSERT_EQ(idx.size(), 3);
    // The index is newest first, so position 2 is the first picture, added without a chat.
    EXPECT_FALSE(idx[2].toObject().contains("chatId"));  // absent, not null
    EXPECT_EQ(idx[1].toObject().value("chatTitle").toString(), "Chat");
    QFile file(*library.url(*jpg));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "jpg-bytes");
}

TEST_F(LibraryTest, LoadingDropsMissingFilesAndSortsStably) {
    QDir().mkpath(folder("5"));
    auto entry = [](const char* id, double at) {
        return QJsonObject{{"id", id},
                           {"prompt", "p"},
                           {"file", QString(id) + ".png"},
                           {"createdAt", at},
                           {"chatId", QJsonValue::Null}};
    };
    // "gone" is the newest but has no file and is dropped. "a" and "c" share the time 1 and keep
    // their index order, which gives b, a, c.
    const QJsonArray idx{entry("a", 1), entry("b", 5), entry("gone", 9), entry("c", 1)};
    QFile f(folder("5") + "/index.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(idx).toJson());
    f.close();
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        QFile p(folder("5") + "/" + name);
        p.open(QIODevice::WriteOnly);
        p.write("x");
    }
    open("5");
    QStringList ids;
    for (const Picture& p : library.items()) ids << p.id;
    EXPECT_EQ(ids, (QStringList{"b", "a", "c"}));
    EXPECT_FALSE(library.items()[0].chatId);
    EXPECT_EQ(index("5").size(), 4);  // not rewritten by loading
    library.remove(library.items()[1]);
    library.finishDiskWork();
    // Removing "a" writes the index anew from the items in memory, so "gone" leaves it too: 4
    // becomes 2, not 3.
    EXPECT_EQ(index("5").size(), 2);
}

TEST_F(LibraryTest, ABrokenIndexStartsEmpty) {
    QDir().mkpath(folder("6"));
    QFile f(folder("6") + "/index.json");
    f.open(QIODevice::WriteOnly);
    f.write(R"([{"id":"a","prompt":"p","file":"a.png","createdAt":"yesterday"}])");
    f.close();
    open("6");
    // A broken index empties the list but doesn't turn the library off.
    EXPECT_TRUE(library.dir());
    EXPECT_TRUE(library.items().isEmpty());
}

TEST_F(LibraryTest, DemoFillsSixPicturesAndKeepsTheirFiles) {
    library.use(QString("a1"));
    library.demo();
    EXPECT_FALSE(library.dir());
    ASSERT_EQ(library.items().size(), 6);
    EXPECT_EQ(library.items()[0].id, "demo0");
    EXPECT_EQ(library.items()[5].id, "demo5");
    EXPECT_EQ(library.items()[0].prompt, "Логотип для кофейни");
    const auto url = library.url(library.items()[0]);
    ASSERT_TRUE(url);
    // The files are drawn once the event loop turns.
    QSignalSpy drawn(&library, &Library::filesChanged);
    // The spy has to exist before the loop turns, or the signal would be missed; wait() is what
    // turns it.
    ASSERT_TRUE(drawn.wait(5000));
    EXPECT_TRUE(QFile::exists(*url));
    library.use(QString("a1"));
    EXPECT_EQ(library.demoFiles().size(), 6);
}
