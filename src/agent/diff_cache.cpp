/*
 * Turns a staged change into its unified diff, kept lines and counts, and remembers the result per
 * path. A lookup compares both texts of the change with the stored ones; a mismatch builds a new
 * entry and replaces the slot. Entries are shared pointers, so one already handed out outlives its
 * slot.
 */
#include "agent/diff_cache.h"

#if __has_include("engine/diff.h")
#include "engine/diff.h"
#define TAVLEN_HAS_DIFF 1
#endif

namespace tavlen {

namespace {

// Same text: the same shared buffer is the common case and costs nothing.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    // Equal pointer and size prove equality without reading the text; separate buffers fall
    // through to the full comparison.
    if (a->constData() == b->constData() && a->size() == b->size()) return true;
    return *a == *b;
}

QString unifiedOf(const Change& c) {
#ifdef TAVLEN_HAS_DIFF
    return Diff::unified(c.original, c.content, c.path);
#else
    // Whole-file form until the line diff is at hand.
    auto lines = [](const std::optional<QString>& t) {
        if (!t) return QStringList();
        QStringList l = t->split(u'\n');
        // "a\nb\n" splits into three pieces, the last one empty; dropping it leaves the two real
        // lines.
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    };
    const QStringList o = lines(c.original), n = lines(c.content);
    QString out = QStringLiteral("--- ") + (c.original ? QStringLiteral("a/") + c.path : QStringLiteral("/dev/null")) +
                  u'\n' + QStringLiteral("+++ ") +
                  (c.content ? QStringLiteral("b/") + c.path : QStringLiteral("/dev/null")) + u'\n';
    out += QStringLiteral("@@ -1,%1 +1,%2 @@\n").arg(o.size()).arg(n.size());
    for (const QString& l : o) out += u'-' + l + u'\n';
    for (const QString& l : n) out += u'+' + l + u'\n';
    return out;
#endif
}

}  // namespace

DiffCache& DiffCache::shared() {
    static DiffCache cache;
    return cache;
}

void DiffCache::clear() {
    slots_.clear();
}

std::shared_ptr<const DiffEntry> DiffCache::of(const Change& change) {
    auto it = slots_.find(change.path);
    if (it != slots_.end() && sameText(it->content, change.content) && sameText(it->original, change.original))
        return it->entry;
    ++misses_;
    auto entry = std::make_shared<DiffEntry>();
    entry->diff = unifiedOf(change);
    entry->kept = DiffText::kept(entry->diff);
    entry->stat = DiffText::statOf(entry->kept);
    // A new path arriving at 512 stored ones empties the whole table first. Replacing a known
    // path's slot adds nothing, so it skips this.
    if (it == slots_.end() && slots_.size() >= kMaxPaths) slots_.clear();
    slots_.insert(change.path, Slot{change.content, change.original, entry});
    return entry;
}

}  // namespace tavlen
