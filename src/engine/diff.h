#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace tavlen {

// The line diff of the coding agent. Its unified text is the one diff format
// that staging, the workspace shell, the changes sheet, the diff view and the
// step rows exchange.
//
//   QString d = Diff::unified(old, now, "src/a.ts");   // "--- a/src/a.ts\n+++ b/src/a.ts\n@@ ..."
//   auto [added, removed] = Diff::stat(d);
//
// The difference is computed in linear space (lines interned to integers,
// Myers' algorithm split at the middle snake), so two files of 10,000
// different lines need a few megabytes, not the square of their length. Its
// cost is bounded: a difference that is cheap to find (a block of a few
// thousand lines moved across a long file) is a shortest one; past a budget
// of search steps a bounded search finds a script near a shortest one, so no
// pair of files takes more than some tens of milliseconds' search. It grows
// with the files: callers on the main thread run it aside (`DiffCache`).
namespace Diff {

// Split at line feeds, one final empty piece dropped: "a\nb\n" and "a\nb"
// both give a and b; "" gives no line.
QStringList lines(const QString& text);
// The unified diff from `old` to `now` (absent = the file does not exist),
// three lines of context, both counts always written. Past 20,000 lines
// together the whole-file form is written instead.
QString unified(const std::optional<QString>& old, const std::optional<QString>& now, const QString& path);
// (added, removed) lines of a unified diff. "+++"/"---" lines count as the
// header only before the first "@@" line.
std::pair<int, int> stat(const QString& diff);

}  // namespace Diff

}  // namespace tavlen
