#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tavlen {

// How the agent's views read a unified diff: which lines they show and how
// many lines it adds and removes. Only the two file header lines before the
// first hunk are dropped, so a removed line whose own text starts with "--"
// (it reads "---…" in the diff) is still shown and counted.
namespace DiffText {

enum class Kind { added, removed, hunk, plain };

// The lines of `diff` split at every line feed (empty pieces kept, so a
// final line feed gives a last empty line) without the file header lines.
QStringList kept(const QString& diff);

struct Stat {
    int added = 0;
    int removed = 0;
    bool operator==(const Stat&) const = default;
};
// Added and removed lines, counted over the same lines `kept` keeps.
Stat stat(const QString& diff);
// The counts of lines already split by `kept`.
Stat statOf(const QStringList& kept);

// The look of one kept line, by its first character.
Kind kind(QStringView line);

}  // namespace DiffText

}  // namespace tavlen
