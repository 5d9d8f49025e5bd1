#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace tavlen {

// Hands a library picture to the desktop: the clipboard, the image viewer,
// the file manager. Only a regular file whose bytes are a PNG, JPEG or WebP
// picture ever leaves the program; the name of a file proves nothing.
class PictureShare {
public:
    static constexpr qint64 kMaxBytes = 64ll * 1024 * 1024;

    // "image/png", "image/jpeg" or "image/webp" from the first bytes, else none.
    static std::optional<QString> kindOf(const QByteArray& head);
    // Whether `path` is a regular file (not a link, not a folder) of at most
    // kMaxBytes whose bytes are one of the three kinds.
    static bool shareable(const QString& path);

    // Each returns false, doing nothing, when the file is not shareable.
    static bool copy(const QString& path);
    static bool openInViewer(const QString& path);
    // Asks the desktop's file manager to show the file selected; where none
    // answers, opens the folder that holds it.
    static bool showInFolder(const QString& path);

    // What opens a location in the desktop's default program (tests record
    // instead of launching one).
    using Opener = std::function<bool(const QUrl&)>;
    static void setOpener(Opener opener);
    // Whether a file manager may be asked over the session bus (tests turn it off).
    static void setFileManagerBus(bool on);
};

}  // namespace tavlen
