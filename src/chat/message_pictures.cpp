/*
 * Turns encoded image bytes and picture files into QImages sized for display, held in one
 * process-wide cache. Both entry points build a text key from the source and the requested size,
 * then go through lookup(), which runs the decoder only when the key is new or its picture was
 * dropped. The cache is static state without a lock, so calls must come from one thread.
 */
#include "chat/message_pictures.h"

#include <QBuffer>
#include <QDateTime>
#include <functional>
#include <QCache>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

namespace tavlen {

namespace {
constexpr qreal kSharpness = 2;             // decode at twice the shown size
constexpr qsizetype kCacheKiB = 96 * 1024;  // about 96 MB of pixels
constexpr int kMaxSide = 8192;              // refuse absurd claimed sizes

struct Cache {
    QCache<QString, QImage> images{kCacheKiB};
    QSet<QString> invalid;
    int decodes = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

// setScaledSize() asks the reader for the small picture directly. A 4000 x 3000 photo for a 200 x
// 200 box is read at 400 x 300; an 80 x 60 one is read as it is.
QImage decode(QImageReader& reader, const QSizeF& box) {
    ++cache().decodes;
    reader.setAutoTransform(true);
    const QSize native = reader.size();
    if (native.isValid()) {
        if (native.width() > 50000 || native.height() > 50000) return {};
        QSizeF target = QSizeF(native).scaled(box * kSharpness, Qt::KeepAspectRatio);
        if (target.width() < native.width() || target.height() < native.height() || native.width() > kMaxSide ||
            native.height() > kMaxSide)
            reader.setScaledSize(target.toSize().expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    // The reader reports its size before the orientation transform, so a turned picture can still
    // exceed the box here. The 1% slack lets rounding differences pass without a second scaling.
    if (image.width() > box.width() * kSharpness * 1.01 || image.height() > box.height() * kSharpness * 1.01)
        image = image.scaled((box * kSharpness).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage lookup(const QString& key, const std::function<QImage()>& make) {
    Cache& c = cache();
    if (c.invalid.contains(key)) return {};
    if (QImage* hit = c.images.object(key)) return *hit;
    QImage image = make();
    if (image.isNull()) {
        c.invalid.insert(key);
        return {};
    }
    const qsizetype kib = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    // The cache owns this copy and may drop it at once if it costs more than the limit, so the
    // caller gets `image` itself. The copy shares its pixels.
    c.images.insert(key, new QImage(image), kib);
    return image;
}
}  // namespace

namespace MessagePictures {

QImage thumb(const QString& id, int index, const QByteArray& data, const QSizeF& box) {
    // The id, place and size, and a sample of the bytes: the same message
    // id in another chat must not show this chat's picture.
    const size_t sample = qHash(QByteArrayView(data).first(std::min<qsizetype>(256, data.size()))) ^
                          qHash(QByteArrayView(data).last(std::min<qsizetype>(256, data.size())));
    const QString key = QStringLiteral("t|%1|%2|%3|%6|%4x%5")
                            .arg(id)
                            .arg(index)
                            .arg(data.size())
                            .arg(box.width())
                            .arg(box.height())
                            .arg(sample);
    return lookup(key, [&] {
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        return decode(reader, box);
    });
}

QImage file(const QString& path, qreal maxWidth) {
    const QFileInfo info(path);
    // Size and modification time are part of the key: a file replaced at the same path is decoded
    // anew.
    const QString key = QStringLiteral("f|%1|%2|%3|%4")
                            .arg(path)
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(maxWidth);
    return lookup(key, [&] {
        if (!info.isFile()) return QImage();
        QImageReader reader(path);
        return decode(reader, QSizeF(maxWidth, 100000));
    });
}

void clear() {
    cache().images.clear();
    cache().invalid.clear();
    cache().decodes = 0;
}

int decodes() {
    return cache().decodes;
}

}  // namespace MessagePictures

}  // namespace tavlen
