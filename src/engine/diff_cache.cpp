#include "engine/diff_cache.h"

#include <QCoroFuture>
#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrent>

#include "engine/diff.h"

namespace tavlen {

namespace {

// The same text: the very same shared string is the usual case and costs
// nothing; other strings are compared only then. Absent and empty differ.
bool holdsText(const std::optional<QString>& held, const std::optional<QString>& asked) {
    if (held.has_value() != asked.has_value()) return false;
    if (!held) return true;
    if (held->constData() == asked->constData() && held->size() == asked->size()) return true;
    return *held == *asked;
}

bool holdsStrings(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || (a->constData() == b->constData() && a->size() == b->size()));
}

ChangeDiff changeDiffOf(const QString& path, const std::optional<QString>& old, const std::optional<QString>& now) {
    ChangeDiff d;
    d.text = Diff::unified(old, now, path);
    std::tie(d.added, d.removed) = Diff::stat(d.text);
    return d;
}

}  // namespace

DiffCache::DiffCache(QObject* parent) : QObject(parent) {}

DiffCache::~DiffCache() = default;

DiffCache::Entry* DiffCache::entry(const QString& path, const std::optional<QString>& old,
                                   const std::optional<QString>& now) {
    auto it = entries_.find(path);
    if (it == entries_.end() || !holdsText(it->old, old) || !holdsText(it->now, now)) return nullptr;
    // Equal texts in other strings: hold these, so the next lookup is free.
    if (!holdsStrings(it->old, old)) it->old = old;
    if (!holdsStrings(it->now, now)) it->now = now;
    return &*it;
}

DiffCache::Entry& DiffCache::start(const QString& path, const std::optional<QString>& old,
                                   const std::optional<QString>& now) {
    Entry& e = entries_[path];
    e.old = old;
    e.now = now;
    e.diff.reset();
    e.job = ++jobs_;
    ++computed_;
    e.pending = QtConcurrent::run(changeDiffOf, path, old, now);
    // The answer comes back through the event loop, never inside this call,
    // and is kept only when the path still holds the texts it was asked for.
    auto* watcher = new QFutureWatcher<ChangeDiff>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path, job = e.job] {
        watcher->deleteLater();
        auto it = entries_.find(path);
        if (it == entries_.end() || it->job != job) return;
        it->diff = watcher->result();
        it->pending = {};
        Q_EMIT ready(path);
    });
    watcher->setFuture(e.pending);
    return e;
}

const ChangeDiff* DiffCache::find(const Change& change) {
    Entry* e = entry(change.path, change.original, change.content);
    if (!e) e = &start(change.path, change.original, change.content);
    return e->diff ? &*e->diff : nullptr;
}

QCoro::Task<ChangeDiff> DiffCache::of(QString path, std::optional<QString> old, std::optional<QString> now) {
    Entry* e = entry(path, old, now);
    if (e && e->diff) {
        // A const reference: QCoro moves out of a plain lvalue given to co_return.
        const ChangeDiff& kept = *e->diff;
        co_return kept;
    }
    QFuture<ChangeDiff> pending = e ? e->pending : start(path, old, now).pending;
    co_return co_await pending;
}

void DiffCache::prune(const QList<Change>& staged) {
    QSet<QString> keep;
    for (const Change& c : staged) keep.insert(c.path);
    for (auto it = entries_.begin(); it != entries_.end();)
        it = keep.contains(it.key()) ? std::next(it) : entries_.erase(it);
}

}  // namespace tavlen
