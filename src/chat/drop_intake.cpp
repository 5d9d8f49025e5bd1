#include "chat/drop_intake.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include "engine/attachment_intake.h"
#include "state/store.h"

namespace tavlen {

namespace DropIntake {

namespace {
const QString kRefusedHead = QStringLiteral("Не удалось прикрепить: ");
const QString kRefusedTail = QStringLiteral(". Подходят фото, PDF и текстовые файлы.");

// Formats that Qt reads from plain text are not pictures for the intake.
bool textFormat(const QByteArray& format) {
    static const QList<QByteArray> kText{"xpm", "xbm", "pbm", "pgm", "ppm", "svg", "svgz"};
    return kText.contains(format);
}
}  // namespace

qint64 limitFor(QFile& file, const QString& name) {
    using namespace AttachmentIntake;
    if (extension(name) == u"pdf" || file.peek(4).startsWith("%PDF")) return kLargestPdf;
    // Only the header is read to tell a picture.
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    qint64 limit = kLargestText;
    if (reader.canRead() && !textFormat(reader.format())) {
        const QSize size = reader.size();
        if (size.width() > 0 && size.height() > 0)
            limit = qint64(size.width()) * size.height() > kMostPixels ? -1 : kLargestImageFile;
    }
    file.seek(0);
    return limit;
}

Read readFile(const QString& path) {
    Read r;
    const QFileInfo info(path);
    r.name = info.fileName();
    // Only regular files: a folder, a pipe or a device is passed over.
    if (!info.isFile()) return r;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return r;
    const qint64 limit = limitFor(file, r.name);
    if (limit < 0 || file.size() > limit) {
        r.outcome = Read::Outcome::tooLarge;
        return r;
    }
    // A device or a file that grew meanwhile is never read past its limit.
    r.data = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        r.data.clear();
        return r;
    }
    if (r.data.size() > limit) {
        r.data.clear();
        r.outcome = Read::Outcome::tooLarge;
        return r;
    }
    r.outcome = Read::Outcome::ok;
    return r;
}

Dropped dropped(const QMimeData& mime) {
    Dropped d;
    if (mime.hasUrls()) {
        for (const QUrl& url : mime.urls())
            if (url.isLocalFile()) d.paths << url.toLocalFile();
        if (!d.paths.isEmpty()) return d;
    }
    // The bytes as the source offers them for an image type, when it does.
    for (const QString& format : mime.formats()) {
        if (format.startsWith(QLatin1String("image/"))) {
            d.image = mime.data(format);
            if (!d.image.isEmpty()) return d;
        }
    }
    if (mime.hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime.imageData());
        if (!image.isNull()) {
            QBuffer buffer(&d.image);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
    }
    return d;
}

bool acceptable(const QMimeData& mime) {
    if (mime.hasImage()) return true;
    for (const QUrl& url : mime.urls())
        if (url.isLocalFile()) return true;
    for (const QString& format : mime.formats())
        if (format.startsWith(QLatin1String("image/"))) return true;
    return false;
}

void deliver(Store& store, const QList<Read>& reads) {
    QList<QPair<QString, QByteArray>> pairs;
    QStringList tooLarge;
    for (const Read& r : reads) {
        if (r.outcome == Read::Outcome::ok)
            pairs.append({r.name, r.data});
        else if (r.outcome == Read::Outcome::tooLarge)
            tooLarge << r.name;
    }
    int changed = 0;
    auto watch = QObject::connect(&store, &Store::errorChanged, [&changed] { ++changed; });
    if (!pairs.isEmpty()) store.attach(pairs);
    QObject::disconnect(watch);
    if (tooLarge.isEmpty()) return;
    // One line names every refused file of this call: those the store
    // refused and those too large to read.
    QString names = tooLarge.join(QStringLiteral(", "));
    const auto& now = store.error();
    if (changed > 0 && now && now->startsWith(kRefusedHead) && now->endsWith(kRefusedTail)) {
        const QString earlier = now->mid(kRefusedHead.size(), now->size() - kRefusedHead.size() - kRefusedTail.size());
        names = earlier + QStringLiteral(", ") + names;
    }
    store.setError(kRefusedHead + names + kRefusedTail);
}

void loadEach(Store& store, const QStringList& paths) {
    for (const QString& path : paths) {
        [](QPointer<Store> target, QString file) -> QCoro::Task<void> {
            // The future is a named value: a temporary inside the co_await
            // expression would be destroyed twice by our compiler.
            QFuture<Read> future = QtConcurrent::run(readFile, file);
            const Read r = co_await future;
            if (!target) co_return;
            deliver(*target, {r});
        }(&store, path);
    }
}

void loadAll(Store& store, const QStringList& paths) {
    [](QPointer<Store> target, QStringList files) -> QCoro::Task<void> {
        auto work = [files] {
            QList<Read> out;
            for (const QString& f : files) out << readFile(f);
            return out;
        };
        QFuture<QList<Read>> future = QtConcurrent::run(work);
        const QList<Read> reads = co_await future;
        if (!target) co_return;
        deliver(*target, reads);
    }(&store, paths);
}

void postImage(Store& store, const QByteArray& bytes) {
    QPointer<Store> target(&store);
    QTimer::singleShot(0, &store, [target, bytes] {
        if (target) target->attach(QList<QPair<QString, QByteArray>>{{QStringLiteral("image.png"), bytes}});
    });
}

}  // namespace DropIntake

}  // namespace tavlen
