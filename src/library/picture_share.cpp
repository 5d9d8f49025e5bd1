/*
 * Checks a picture file, then passes it to the clipboard, to the desktop's opener or to a file
 * manager over D-Bus. All three routes go through shareableBytes first, which judges the file by
 * its leading bytes and not by its extension. The opener and the bus switch are shared by the
 * whole process; showInFolder falls back to the opener where the bus is off, not connected or
 * answers with an error.
 */
#include "library/picture_share.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace tavlen {

namespace {
PictureShare::Opener& shareOpener() {
    static PictureShare::Opener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}
bool& shareUsesBus() {
    static bool on = true;
    return on;
}

// The file's bytes when it may be shared, else none.
std::optional<QByteArray> shareableBytes(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > PictureShare::kMaxBytes) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Asks for one byte over the limit: a file that grew after the size check comes back as
    // kMaxBytes + 1 bytes and is refused below, without the rest being read.
    const QByteArray data = file.read(PictureShare::kMaxBytes + 1);
    if (data.size() > PictureShare::kMaxBytes || !PictureShare::kindOf(data)) return std::nullopt;
    return data;
}
}  // namespace

void PictureShare::setOpener(Opener opener) {
    shareOpener() = std::move(opener);
}

void PictureShare::setFileManagerBus(bool on) {
    shareUsesBus() = on;
}

std::optional<QString> PictureShare::kindOf(const QByteArray& head) {
    if (head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) return QStringLiteral("image/png");
    if (head.startsWith(QByteArray("\xFF\xD8\xFF", 3))) return QStringLiteral("image/jpeg");
    // RIFF is a container: bytes 4 to 7 hold a size and 8 to 11 the format's name. A WAV file also
    // begins with RIFF and fails on the name.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return QStringLiteral("image/webp");
    return std::nullopt;
}

bool PictureShare::shareable(const QString& path) {
    return shareableBytes(path).has_value();
}

bool PictureShare::copy(const QString& path) {
    const std::optional<QByteArray> data = shareableBytes(path);
    if (!data) return false;
    // A right signature does not prove that the rest decodes. If it does not, the clipboard keeps
    // what it had.
    const QImage image = QImage::fromData(*data);
    if (image.isNull()) return false;
    QApplication::clipboard()->setImage(image);
    return true;
}

bool PictureShare::openInViewer(const QString& path) {
    if (!shareable(path)) return false;
    return shareOpener()(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool PictureShare::showInFolder(const QString& path) {
    if (!shareable(path)) return false;
    const QFileInfo info(path);
    if (shareUsesBus()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
            call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
            // Asked without waiting; where no file manager answers, the folder opens instead.
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
            const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
            // Runs after this function has returned, so the folder is captured by value. The
            // watcher has no parent and deletes itself here.
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
                if (watcher->isError()) shareOpener()(folder);
                watcher->deleteLater();
            });
            return true;
        }
    }
    return shareOpener()(QUrl::fromLocalFile(info.absolutePath()));
}

}  // namespace tavlen
