// What the detail hands to the desktop: picture files alone, judged by their bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "library/picture_share.h"
#include "library_fixture.h"

using namespace tavlen;

namespace {
// Swaps both routes to the desktop for the length of a test: the opener becomes a recorder that
// appends each URL to `opened` and reports success, and the file manager bus is switched off so
// that showInFolder falls back to the opener as well. Both settings are static on PictureShare, so
// TearDown has to set them again for whatever test runs next.
class PictureShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        PictureShare::setOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
        PictureShare::setFileManagerBus(false);
    }
    void TearDown() override {
        // The recorder captured `this`, so it must be replaced before the fixture is destroyed.
        PictureShare::setOpener([](const QUrl&) { return false; });
        PictureShare::setFileManagerBus(true);
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    QList<QUrl> opened;
};
}  // namespace

TEST_F(PictureShareTest, KindComesFromTheBytes) {
    // Lengths are given where a sample holds zero bytes, since a plain C string would end at the
    // first one. RIFF alone does not make a WebP: the WAVE sample has the same first eight bytes
    // and gets no kind.
    const struct {
        QByteArray head;
        std::optional<QString> kind;
    } cases[] = {{QByteArray("\x89PNG\r\n\x1a\nrest", 12), QString("image/png")},
                 {QByteArray("\xFF\xD8\xFF\xE0", 4), QString("image/jpeg")},
                 {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), QString("image/webp")},
                 {QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), std::nullopt},
                 {QByteArray("GIF89a"), std::nullopt},
                 {QByteArray("#!/bin/sh\n"), std::nullopt},
                 {QByteArray("\x89PN", 3), std::nullopt},
                 {QByteArray(), std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(PictureShare::kindOf(c.head), c.kind) << c.head.toHex().toStdString();
}

TEST_F(PictureShareTest, OnlyRealPictureFilesReachTheDesktop) {
    const QString picture = file("a.png", LibraryFixture::png(Qt::red));
    // The .png name is misleading on purpose; only the content can tell this file from the real
    // picture.
    const QString script = file("b.png", "#!/bin/sh\necho hi\n");
    // The link leads to a genuine picture and is still refused, so the target's bytes are not
    // enough.
    const QString link = dir.filePath("c.png");
    ASSERT_TRUE(QFile::link(picture, link));

    EXPECT_TRUE(PictureShare::openInViewer(picture));
    EXPECT_TRUE(PictureShare::showInFolder(picture));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(picture));
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(dir.path()));  // no file manager answers: the folder

    // Emptied so that the final isEmpty check speaks for the refused paths alone.
    opened.clear();
    for (const QString& bad : {script, link, dir.path(), dir.filePath("missing.png")}) {
        EXPECT_FALSE(PictureShare::openInViewer(bad)) << bad.toStdString();
        EXPECT_FALSE(PictureShare::showInFolder(bad)) << bad.toStdString();
        EXPECT_FALSE(PictureShare::copy(bad)) << bad.toStdString();
    }
    EXPECT_TRUE(opened.isEmpty());

    ASSERT_TRUE(PictureShare::copy(picture));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(40, 40));
}
