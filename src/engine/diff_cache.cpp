#include "engine/diff_cache.h"

#include <QCryptographicHash>
#include <QSet>

#include "engine/diff.h"

namespace tavlen {

namespace {
// A digest of both versions; absent and empty differ.
QByteArray diffCacheKey(const std::optional<QString>& old, const std::optional<QString>& now) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const auto* side : {&old, &now}) {
        if (*side) {
            h.addData(QByteArrayView("+"));
            h.addData(QByteArrayView(reinterpret_cast<const char*>((*side)->constData()), (*side)->size() * 2));
        } else {
            h.addData(QByteArrayView("-"));
        }
        h.addData(QByteArrayView("|", 1));
    }
    return h.result();
}
}  // namespace

const ChangeDiff& DiffCache::of(const Change& change) {
    return of(change.path, change.original, change.content);
}

const ChangeDiff& DiffCache::of(const QString& path, const std::optional<QString>& old,
                                const std::optional<QString>& now) {
    const QByteArray key = diffCacheKey(old, now);
    auto it = entries_.find(path);
    if (it != entries_.end() && it->key == key) return it->diff;
    ChangeDiff d;
    d.text = Diff::unified(old, now, path);
    std::tie(d.added, d.removed) = Diff::stat(d.text);
    it = entries_.insert(path, Entry{key, std::move(d)});
    return it->diff;
}

void DiffCache::prune(const QList<Change>& staged) {
    QSet<QString> keep;
    for (const Change& c : staged) keep.insert(c.path);
    for (auto it = entries_.begin(); it != entries_.end();) it = keep.contains(it.key()) ? std::next(it) : entries_.erase(it);
}

}  // namespace tavlen
