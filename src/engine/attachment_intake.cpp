#include "engine/attachment_intake.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStringDecoder>
#include <QUuid>

namespace tavlen {

namespace AttachmentIntake {

namespace {
bool isPdfSignature(const QByteArray& head) {
    return head.startsWith("%PDF");
}

// The media type a kept image carries, or none when its format is one that
// is always re-encoded.
std::optional<QString> keptType(const QByteArray& format) {
    if (format == "png") return QStringLiteral("image/png");
    if (format == "jpeg" || format == "jpg") return QStringLiteral("image/jpeg");
    if (format == "gif") return QStringLiteral("image/gif");
    if (format == "webp") return QStringLiteral("image/webp");
    return std::nullopt;
}

QString baseName(const QString& name) {
    const QString ext = extension(name);
    return ext.isEmpty() ? name : name.left(name.size() - ext.size() - 1);
}

// Formats Qt reads from plain text: such files are text attachments, not
// pictures.
bool textFormat(const QByteArray& format) {
    static const QList<QByteArray> kText{"xpm", "xbm", "pbm", "pgm", "ppm", "svg", "svgz"};
    return kText.contains(format);
}

// A picture is recognised from its content, and only when its header gives a
// format that is not a text format and sensible dimensions.
bool isPicture(QImageReader& reader) {
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || textFormat(reader.format())) return false;
    const QSize size = reader.size();
    return size.width() > 0 && size.height() > 0;
}

bool absurd(const QSize& size) {
    return size.isValid() && qint64(size.width()) * qint64(size.height()) > kMostPixels;
}

Attachment pdf(const QString& name, const QByteArray& data) {
    return Attachment{QUuid::createUuid(), name, Attachment::Kind::pdf, data, QStringLiteral("application/pdf"),
                      std::nullopt};
}

std::optional<Attachment> text(const QString& name, const QByteArray& data) {
    if (data.size() > kLargestText) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(data);
    if (decoder.hasError() || decoded.contains(QChar(0))) return std::nullopt;
    return Attachment{QUuid::createUuid(), name, Attachment::Kind::text, data, QStringLiteral("text/plain"), decoded};
}

// Reads the picture upright with its longer side at most 2048 pixels and
// writes it as JPEG; none when any step fails.
std::optional<QByteArray> reencode(QImageReader& reader) {
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > kLongestEncodedSide)
        reader.setScaledSize(size.scaled(kLongestEncodedSide, kLongestEncodedSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (std::max(image.width(), image.height()) > kLongestEncodedSide)
        image = image.scaled(kLongestEncodedSide, kLongestEncodedSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image)) return std::nullopt;
    return out;
}

// The image branch: a result when the bytes are a picture (an attachment or
// a refusal), none when they are not a picture at all.
std::optional<std::optional<Attachment>> image(const QString& name, const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!isPicture(reader)) return std::nullopt;
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    if (absurd(size)) return std::optional<Attachment>();
    const int longer = std::max(size.width(), size.height());
    const auto kept = keptType(format);
    if (kept && data.size() <= kLargestKeptImage && longer <= kLongestKeptSide)
        return Attachment{QUuid::createUuid(), name, Attachment::Kind::image, data, *kept, std::nullopt};
    if (data.size() > kLargestImageFile) return std::optional<Attachment>();
    const auto jpeg = reencode(reader);
    if (!jpeg) return std::optional<Attachment>();
    QString base = baseName(name);
    if (base.isEmpty()) base = QStringLiteral("photo");
    return Attachment{QUuid::createUuid(),          base + QStringLiteral(".jpg"),
                      Attachment::Kind::image,      *jpeg,
                      QStringLiteral("image/jpeg"), std::nullopt};
}
}  // namespace

QString extension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0 || dot == name.size() - 1 || name.indexOf(QLatin1Char('/'), dot) >= 0) return {};
    return name.mid(dot + 1).toLower();
}

std::optional<Attachment> make(const QString& name, const QByteArray& data) {
    if (isPdfSignature(data) || extension(name) == u"pdf") {
        if (data.size() > kLargestPdf) return std::nullopt;
        return pdf(name, data);
    }
    if (auto result = image(name, data)) return *result;
    return text(name, data);
}

std::optional<Attachment> fromFile(const QString& path, const QString& name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = file.size();
    qint64 limit = kLargestText;
    if (extension(name) == u"pdf" || isPdfSignature(file.peek(4))) {
        limit = kLargestPdf;
    } else {
        // The header tells a picture and its dimensions without decoding it.
        QImageReader reader(&file);
        if (isPicture(reader)) {
            if (absurd(reader.size())) return std::nullopt;
            limit = kLargestImageFile;
        }
        file.seek(0);
    }
    if (size > limit) return std::nullopt;
    const QByteArray data = file.read(limit + 1);
    if (data.size() > limit || file.error() != QFileDevice::NoError) return std::nullopt;
    return make(name, data);
}

}  // namespace AttachmentIntake

}  // namespace tavlen
