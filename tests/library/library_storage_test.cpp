// The library's folder, index and demonstration files on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "engine/library.h"
#include "library/demo_pictures.h"
#include "service/paths.h"

using namespace tavlen;

namespace {

class LibraryStorage : public ::testing::Test {
protected:
    void SetUp() override { Paths::setRootForTests(root.path()); }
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
    QTemporaryDir root;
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
    library.use(QString("u1"));
    ASSERT_EQ(library.items().size(), 1);
    EXPECT_EQ(library.items()[0].id, "ok");

    // Asked for directly, a bad entry has no location, so deleting it touches nothing outside.
    const Picture escape{"up", "p", "../../../outside.png", 1, std::nullopt, std::nullopt};
    EXPECT_FALSE(library.url(escape));
    library.remove(escape);
    EXPECT_EQ(read(root.path() + "/outside.png"), "keep me");
    EXPECT_TRUE(QFile::exists(dir + "/good.png"));
}

TEST_F(LibraryStorage, AnUnreadableIndexIsMovedAsideBeforeTheNextWrite) {
    const QString dir = folder("u2");
    const QByteArray broken = R"([{"id":"a","prompt":"p","file":"a.png","createdAt":"yesterday"}])";
    write(dir + "/index.json", broken);
    write(dir + "/a.png", "x");
    library.use(QString("u2"));
    EXPECT_TRUE(library.items().isEmpty());
    EXPECT_EQ(read(dir + "/index.json"), broken);  // loading alone writes nothing

    ASSERT_TRUE(library.add("png", "image/png", "new"));
    const QStringList aside = QDir(dir).entryList({"index.json.bad-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(read(dir + "/" + aside[0]), broken);
    EXPECT_EQ(QJsonDocument::fromJson(read(dir + "/index.json")).array().size(), 1);

    // Only once: the next write replaces the index it wrote itself.
    ASSERT_TRUE(library.add("png", "image/png", "newer"));
    EXPECT_EQ(QDir(dir).entryList({"index.json.bad-*"}, QDir::Files).size(), 1);

    // Text that is not JSON at all is kept the same way.
    const QString other = folder("u3");
    write(other + "/index.json", "not json");
    library.use(QString("u3"));
    library.remove(Picture{"x", "p", "x.png", 1, std::nullopt, std::nullopt});
    ASSERT_EQ(QDir(other).entryList({"index.json.bad-*"}, QDir::Files).size(), 1);
}

TEST_F(LibraryStorage, FoldersAndFilesAreTheOwnersAlone) {
    library.use(QString("u5"));
    const auto picture = library.add("bytes", "image/jpeg", "p");
    ASSERT_TRUE(picture);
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
    Library::setDemoArtist({});
}
