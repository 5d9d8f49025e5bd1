/*
 * Serves small decoded pictures to a view that asks again on each frame. A miss in `image` queues
 * the request and calls `pump`, which hands reads to the pool; the finished handler stores the
 * outcome, pumps again and emits `ready`, after which asking again finds the picture. Workers run
 * only the static `read`, so the members are touched on the object's own thread and need no lock.
 */
#include "library/thumb_cache.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace tavlen {

namespace {
QString thumbKey(const QString& path, int side) {
    return QString::number(side) + QLatin1Char('|') + path;
}
}  // namespace

// The cache counts its costs in KiB, so the budget is converted here and the insert in `pump` must
// use the same unit.
ThumbCache::ThumbCache(QObject* parent) : QObject(parent), cache_(int(kBudgetBytes / 1024)) {
    pool_.setMaxThreadCount(kInFlight);
}

ThumbCache::~ThumbCache() {
    queue_.clear();
    pool_.clear();
    pool_.waitForDone();
}

QSize ThumbCache::coverSize(QSize source, int side) {
    if (source.isEmpty() || side <= 0) return {};
    // The larger ratio makes both sides cover the square: 4000x2000 for side 500 gives max(0.125,
    // 0.25), so 1000x500. The cap at 1.0 keeps small pictures from being enlarged.
    const double scale = std::min(1.0, std::max(double(side) / source.width(), double(side) / source.height()));
    return QSize(std::max(1, int(std::ceil(source.width() * scale))),
                 std::max(1, int(std::ceil(source.height() * scale))));
}

QImage ThumbCache::read(const QString& path, int side) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // `size()` is the size before the orientation is applied; as the target is a square, a quarter
    // turn still covers it. When the size is unknown the picture is decoded unscaled.
    const QSize size = coverSize(reader.size(), side);
    if (size.isValid()) reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage ThumbCache::image(const QString& path, int side) {
    const QString key = thumbKey(path, side);
    if (const QImage* hit = cache_.object(key)) return *hit;
    if (failed_.contains(key)) return {};
    wanted_.insert(key);
    if (!inFlight_.contains(key)) {
        // Asking again moves the request to the end of the queue, the end `pump` takes from.
        queue_.removeIf([&](const QPair<QString, int>& q) { return thumbKey(q.first, q.second) == key; });
        queue_.append({path, side});
    }
    pump();
    return {};
}

void ThumbCache::newFrame() {
    wanted_.clear();
}

void ThumbCache::clear() {
    ++generation_;
    cache_.clear();
    failed_.clear();
    // Reads already running are not stopped; the raised generation makes their handlers return
    // early, so they neither store an old picture nor remove the key of a newer read.
    inFlight_.clear();
    queue_.clear();
    wanted_.clear();
}

void ThumbCache::pump() {
    while (inFlight_.size() < kInFlight && !queue_.isEmpty()) {
        // The latest asked first: that is what is on screen now.
        const QPair<QString, int> next = queue_.takeLast();
        const QString key = thumbKey(next.first, next.second);
        if (!wanted_.contains(key) || inFlight_.contains(key)) continue;
        inFlight_.insert(key);
        auto* watcher = new QFutureWatcher<QImage>(this);
        const quint64 generation = generation_;
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key, generation] {
            watcher->deleteLater();
            if (generation != generation_) return;  // cleared meanwhile
            inFlight_.remove(key);
            const QImage image = watcher->result();
            // A failure is remembered until `clear`, otherwise each repaint would read the bad
            // file again.
            if (image.isNull())
                failed_.insert(key);
            else
                cache_.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
            pump();
            Q_EMIT ready();
        });
        watcher->setFuture(QtConcurrent::run(&pool_, &ThumbCache::read, next.first, next.second));
    }
}

}  // namespace tavlen
