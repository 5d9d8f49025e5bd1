/*
 * Checks how raw bytes or a file on disk become an attachment, or are refused. Small helpers build
 * pictures in memory, read back their dimensions and forge a bitmap header, and the tests pass
 * these to make() for bytes and fromFile() for paths. An accepted input is a PDF, a picture or
 * text, each with a size limit that is tested on both sides of its edge or just past it. Pictures
 * may be kept unchanged or turned into a JPEG, which also changes their name.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>

#include "engine/attachment_intake.h"
#include "support/source_dir.h"

using namespace tavlen;

namespace {

// A quality of -1 leaves the choice to Qt's default for the format.
QByteArray encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, format, quality);
    return out;
}

// A single flat colour compresses very well, so even large pictures stay small in bytes and a test
// can exceed the dimensions without exceeding the byte limit.
QImage filled(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return img;
}

QSize sizeOf(const QByteArray& data) {
    QBuffer b;
    b.setData(data);
    b.open(QIODevice::ReadOnly);
    // Asks the reader for the dimensions without decoding the whole picture.
    return QImageReader(&b).size();
}

// A BMP header that claims a huge picture and carries almost no pixels.
QByteArray hugeBmp(qint32 w, qint32 h) {
    // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes together, all
    // fields little-endian. Everything not set below stays zero.
    QByteArray d(54, '\0');
    d[0] = 'B';
    d[1] = 'M';
    qToLittleEndian<quint32>(54 + 16, d.data() + 2);
    qToLittleEndian<quint32>(54, d.data() + 10);
    qToLittleEndian<quint32>(40, d.data() + 14);
    // Only the width and height are inflated. At 24 bits per pixel, 100000 by 100000 would need
    // about 30 GB once decoded, while the data is 70 bytes long.
    qToLittleEndian<qint32>(w, d.data() + 18);
    qToLittleEndian<qint32>(h, d.data() + 22);
    qToLittleEndian<quint16>(1, d.data() + 26);
    qToLittleEndian<quint16>(24, d.data() + 28);
    return d + QByteArray(16, '\x7f');
}

}  // namespace

TEST(AttachIntake, PdfsAreTakenByNameOrSignatureUpToTheirLimit) {
    // The extension is enough, in any letter case; the content here has no PDF signature.
    auto a = AttachmentIntake::make("report.PDF", "anything");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind, Attachment::Kind::pdf);
    EXPECT_EQ(a->mediaType, "application/pdf");
    EXPECT_EQ(a->name, "report.PDF");
    EXPECT_FALSE(a->text);
    EXPECT_EQ(AttachmentIntake::make("scan.bin", "%PDF-1.7 ...")->kind, Attachment::Kind::pdf);
    QByteArray big(AttachmentIntake::kLargestPdf, 'x');
    // Overwrites four bytes in place, so the size stays exactly at the limit. The name has no
    // extension, so the signature alone makes it a PDF.
    big.replace(0, 4, "%PDF");
    EXPECT_TRUE(AttachmentIntake::make("a", big));
    big.append('x');
    EXPECT_FALSE(AttachmentIntake::make("a", big));
}

TEST(AttachIntake, ImagesAreKeptOrReencoded) {
    // Small PNG within limits: kept byte for byte.
    const QByteArray png = encode(filled(2000, 1000), "png");
    ASSERT_LT(png.size(), AttachmentIntake::kLargestKeptImage);
    auto kept = AttachmentIntake::make("a.png", png);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->data, png);
    EXPECT_EQ(kept->mediaType, "image/png");
    EXPECT_EQ(kept->kind, Attachment::Kind::image);

    // Too wide: a JPEG 2048 pixels wide, renamed.
    auto wide = AttachmentIntake::make("pano.final.png", encode(filled(3000, 100), "png"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->name, "pano.final.jpg");
    EXPECT_EQ(wide->mediaType, "image/jpeg");
    EXPECT_EQ(sizeOf(wide->data).width(), 2048);

    // A JPEG of exactly the kept size is kept; one byte more is re-encoded.
    QByteArray jpeg = encode(filled(2400, 1800), "jpeg", 90);
    ASSERT_LT(jpeg.size(), AttachmentIntake::kLargestKeptImage);
    // Bytes after the end of a JPEG do not disturb decoding, so padding reaches the exact limit
    // while the picture stays the same. At 2400 pixels it is wider than a re-encoded picture may
    // be and is still kept.
    jpeg.append(QByteArray(AttachmentIntake::kLargestKeptImage - jpeg.size(), '\0'));
    auto exact = AttachmentIntake::make("p.jpg", jpeg);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->data, jpeg);
    jpeg.append('\0');
    auto over = AttachmentIntake::make("p.jpg", jpeg);
    ASSERT_TRUE(over);
    EXPECT_NE(over->data, jpeg);
    // Scaled by 2048 / 2400, the height 1800 becomes 1536, so the proportions hold.
    EXPECT_EQ(sizeOf(over->data), QSize(2048, 1536));

    // A format outside the kept table is always re-encoded; names without
    // an extension or without anything get ".jpg" and "photo.jpg".
    const QByteArray bmp = encode(filled(10, 10), "bmp");
    EXPECT_EQ(AttachmentIntake::make("scan", bmp)->name, "scan.jpg");
    EXPECT_EQ(AttachmentIntake::make("", bmp)->name, "photo.jpg");
    // A name that is nothing but a dot and letters counts as having no extension, so .jpg is added
    // instead of replacing it.
    EXPECT_EQ(AttachmentIntake::make(".png", bmp)->name, ".png.jpg");
}

TEST(AttachIntake, AbsurdDimensionsAreRefusedWithoutDecoding) {
    EXPECT_FALSE(AttachmentIntake::make("huge.bmp", hugeBmp(100000, 100000)));
    QTemporaryDir dir;
    QFile f(dir.filePath("huge.bmp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(hugeBmp(60000, 60000));
    // Closing writes out buffered data, so fromFile() sees the whole header.
    f.close();
    EXPECT_FALSE(AttachmentIntake::fromFile(f.fileName(), "huge.bmp"));
}

TEST(AttachIntake, TextFiles) {
    struct Case {
        const char* what;
        QByteArray data;
        bool taken;
    } cases[] = {
        {"exactly the limit", QByteArray(AttachmentIntake::kLargestText, 'a'), true},
        {"one byte over", QByteArray(AttachmentIntake::kLargestText + 1, 'a'), false},
        {"a zero byte", QByteArray("ab\0c", 4), false},
        {"not UTF-8", QByteArray("caf\xe9"), false},
        {"empty", QByteArray(), true},
        {"Cyrillic", QByteArray("привет"), true},
        {"looks like a bitmap", QByteArray("BMW is a car"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = AttachmentIntake::make("notes.txt", c.data);
        EXPECT_EQ(bool(a), c.taken);
        if (a) {
            EXPECT_EQ(a->kind, Attachment::Kind::text);
            EXPECT_EQ(a->mediaType, "text/plain");
            EXPECT_EQ(a->text, QString::fromUtf8(c.data));
        }
    }
}

TEST(AttachIntake, FilesOnDiskAreCheckedBeforeTheyAreRead) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, qint64 size, char fill) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.resize(size);  // sparse: the size is there without writing it
        if (fill) {
            f.seek(0);
            f.write(QByteArray(1, fill));
        }
        return f.fileName();
    };
    // 3,000,000,000 is above the largest signed 32-bit number, 2,147,483,647, so the size must be
    // handled as 64-bit to be refused.
    EXPECT_FALSE(AttachmentIntake::fromFile(write("big.txt", 3'000'000'000LL, 'a'), "big.txt"));
    EXPECT_FALSE(AttachmentIntake::fromFile(write("big.pdf", AttachmentIntake::kLargestPdf + 1, 0), "big.pdf"));
    auto ok = AttachmentIntake::fromFile(write("ok.txt", 0, 0), "ok.txt");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text, QString());
    EXPECT_FALSE(AttachmentIntake::fromFile(dir.filePath("missing"), "missing"));
}

// Each picture format that attachments take arrives as a kept picture of its
// own type. A missing image-format plugin (WebP comes from
// qt6-image-formats-plugins) makes this fail, never skip.
TEST(AttachIntake, EveryTakenPictureFormatIsReadFromItsFile) {
    const struct {
        const char* file;
        const char* type;
    } cases[] = {
        {"picture.png", "image/png"},
        {"picture.jpg", "image/jpeg"},
        {"picture.gif", "image/gif"},
        {"picture.webp", "image/webp"},
    };
    const QString dir = sourceDir() + "/tests/app/fixtures/";
    for (const auto& c : cases) {
        const QString path = dir + c.file;
        // Tells a missing fixture apart from a picture that was refused.
        ASSERT_TRUE(QFile::exists(path)) << c.file;
        const auto a = AttachmentIntake::fromFile(path, c.file);
        ASSERT_TRUE(a) << c.file << " was refused: is its image-format plugin installed?";
        EXPECT_EQ(a->kind, Attachment::Kind::image) << c.file;
        // A re-encoded picture would arrive as image/jpeg, so for the other three formats the type
        // also shows that the file was kept.
        EXPECT_EQ(a->mediaType, c.type) << c.file;
        EXPECT_EQ(a->name, c.file);
        EXPECT_EQ(sizeOf(a->data), QSize(24, 16)) << c.file;
    }
}
