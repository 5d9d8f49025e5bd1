#pragma once
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

namespace tavlen {

// Decoded pictures of the transcript: the thumbnails of user messages and
// the answers' library pictures. Each is decoded once, scaled down to what
// the row can show, and kept in a small cache bounded by bytes (least
// recently used out first); data that is not an image is remembered as such
// so it is not decoded again. Painting never decodes.
namespace MessagePictures {

// The thumbnail `index` of message `id` from its bytes, at most `box`
// (device-independent pixels, doubled for sharp drawing on dense screens).
// A null image when the data is not a picture.
QImage thumb(const QString& id, int index, const QByteArray& data, const QSizeF& box);
// The picture file at `path`, at most `maxWidth` wide. Null when the file is
// missing, unreadable or not a picture.
QImage file(const QString& path, qreal maxWidth);

// For tests and benchmarks.
void clear();
int decodes();

}  // namespace MessagePictures

}  // namespace tavlen
