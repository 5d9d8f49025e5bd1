#pragma once
#include <QByteArray>
#include <QHash>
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

// Diffs and counts kept per path and content, so that a list redrawn many
// times computes each file's diff once. An entry is dropped when its path is
// asked for with other texts; `prune` drops the paths no longer staged.
class DiffCache {
public:
    const ChangeDiff& of(const Change& change);
    const ChangeDiff& of(const QString& path, const std::optional<QString>& old, const std::optional<QString>& now);
    void prune(const QList<Change>& staged);
    void clear() { entries_.clear(); }
    qsizetype size() const { return entries_.size(); }

private:
    struct Entry {
        QByteArray key;
        ChangeDiff diff;
    };
    QHash<QString, Entry> entries_;
};

}  // namespace tavlen
