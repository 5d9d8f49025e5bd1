#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

#include "agent/diff_text.h"
#include "model/change.h"

namespace tavlen {

// The unified diff of one staged change, split for drawing and counted.
struct DiffEntry {
    QString diff;
    QStringList kept;
    DiffText::Stat stat;
};

// Diffs of staged changes by (path, content, original): a redraw of the
// changes sheet finds every unchanged file's diff and counts here instead of
// diffing again. Holds the latest version of each path; a path whose texts
// changed is diffed once more.
class DiffCache {
public:
    static constexpr int kMaxPaths = 512;

    static DiffCache& shared();

    std::shared_ptr<const DiffEntry> of(const Change& change);
    int misses() const { return misses_; }
    void clear();

private:
    struct Slot {
        std::optional<QString> content;
        std::optional<QString> original;
        std::shared_ptr<const DiffEntry> entry;
    };
    QHash<QString, Slot> slots_;
    int misses_ = 0;
};

}  // namespace tavlen
