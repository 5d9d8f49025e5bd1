#pragma once
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

#include "model/change.h"

namespace tavlen {

// A staged change's diff with its counts.
struct ChangeDiff {
    QString text;
    int added = 0;
    int removed = 0;
};

// Diffs and counts kept per path for the texts they were made of, so that a
// list redrawn many times computes each file's diff once. A lookup of the
// same texts costs nothing: the entry holds the very strings it was made
// from and compares their identity; only a lookup with other strings compares
// contents. A diff grows with the files, so it is computed on a worker
// thread and delivered back here; `ready` says when. `prune` drops the paths
// no longer staged.
//
//   if (const ChangeDiff* d = cache.find(change)) show(d->added, d->removed);
//   // else: null now, `ready(change.path)` once the diff is known
//   const ChangeDiff d = co_await cache.of(path, old, now);  // awaited
class DiffCache : public QObject {
    Q_OBJECT
public:
    explicit DiffCache(QObject* parent = nullptr);
    ~DiffCache() override;

    // The diff of a change when known for its texts; otherwise null, and the
    // diff is being computed aside.
    const ChangeDiff* find(const Change& change);
    // The diff of a path's two versions: the cached one, the one being
    // computed, or a new one computed aside.
    QCoro::Task<ChangeDiff> of(QString path, std::optional<QString> old, std::optional<QString> now);
    void prune(const QList<Change>& staged);
    void clear() { entries_.clear(); }
    qsizetype size() const { return entries_.size(); }
    // How many diffs were started (tests).
    int computed() const { return computed_; }

Q_SIGNALS:
    // The diff of `path` for its current texts has arrived.
    void ready(const QString& path);

private:
    struct Entry {
        std::optional<QString> old, now;  // the strings the diff is of
        std::optional<ChangeDiff> diff;   // none while it is computed
        QFuture<ChangeDiff> pending;
        quint64 job = 0;
    };
    Entry* entry(const QString& path, const std::optional<QString>& old, const std::optional<QString>& now);
    Entry& start(const QString& path, const std::optional<QString>& old, const std::optional<QString>& now);

    QHash<QString, Entry> entries_;
    quint64 jobs_ = 0;
    int computed_ = 0;
};

}  // namespace tavlen
