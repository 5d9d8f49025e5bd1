#pragma once

// Pictures kept by what they were drawn from, held by their size in bytes up
// to a bound, the least recently used going first: what a window shows again
// and again is drawn once, and what only passed through (the frames of a
// motion, a size the window had once) leaves room for what comes next
// instead of adding up over a long session.

#include <QCache>
#include <QImage>

namespace tavlen {

template <class Key>
class KeptImages {
public:
    explicit KeptImages(qsizetype maxBytes) : cache_(maxBytes) {}

    // The picture kept for `key`, or null; a hit makes it the most recent.
    const QImage* find(const Key& key) { return cache_.object(key); }

    // Keeps `image` for `key` and hands it back. One larger than the whole
    // bound is not kept: it is handed back from a single spare place, which
    // holds it until the next such picture.
    const QImage& keep(const Key& key, QImage image) {
        const qsizetype cost = qMax<qsizetype>(1, image.sizeInBytes());
        if (cost <= cache_.maxCost()) {
            auto* kept = new QImage(std::move(image));
            cache_.insert(key, kept, cost);
            return *kept;
        }
        spare_ = std::move(image);
        return spare_;
    }

    qsizetype bytes() const { return cache_.totalCost(); }
    qsizetype count() const { return cache_.count(); }
    qsizetype maxBytes() const { return cache_.maxCost(); }

private:
    QCache<Key, QImage> cache_;
    QImage spare_;
};

}  // namespace tavlen
