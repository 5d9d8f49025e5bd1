#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "model/attachment.h"

namespace tavlen {

// Turns a picked, pasted or dropped file into something that can travel with
// a chat message, or refuses it: PDFs as they are, pictures kept or made into
// a JPEG of a sensible size, and UTF-8 text files with their text.
namespace AttachmentIntake {
inline constexpr qint64 kLargestPdf = 20'000'000;
inline constexpr qint64 kLargestText = 400'000;
inline constexpr qint64 kLargestKeptImage = 1'500'000;
inline constexpr int kLongestKeptSide = 2400;
inline constexpr int kLongestEncodedSide = 2048;
inline constexpr int kJpegQuality = 85;
// Picture files are not limited by the kind of file, but a file this large or
// an image with this many pixels is refused before it is decoded: decoding
// it would take more memory than a chat attachment is ever worth.
inline constexpr qint64 kLargestImageFile = 50'000'000;
inline constexpr qint64 kMostPixels = 80'000'000;

// The attachment for a file already in memory, or none when it is refused.
std::optional<Attachment> make(const QString& name, const QByteArray& data);
// The attachment for a file on disk. Its size is checked against the limit
// of its kind before it is read, so a file that is too large is refused
// without being loaded. `name` is what the attachment is called.
std::optional<Attachment> fromFile(const QString& path, const QString& name);

// The extension the way a file name shows it, in lower case.
QString extension(const QString& name);
}  // namespace AttachmentIntake

}  // namespace tavlen
