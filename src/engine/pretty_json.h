#pragma once
#include <QByteArray>
#include <QJsonValue>

namespace tavlen {

// Writes JSON in the layout of the data export file, which Qt's own writer
// cannot produce: two spaces of indent per level, " : " between a key and
// its value, members sorted by key at every depth, "/" escaped as "\/", and
// an empty array or object opened and closed on lines of their own with an
// empty line between. Numbers that are whole print without a fraction; a
// number that is not finite is written as null, so that one odd value never
// costs the whole file. No line feed follows the last brace.
//
// Arrays and objects deeper than `kDeepest` levels are written on one line,
// compactly (no spaces, keys still sorted): a value nested a thousand deep
// would otherwise be indented by kilobytes on every line, and a megabyte of
// data would become a gigabyte of file.
namespace PrettyJson {
inline constexpr int kDeepest = 16;
QByteArray write(const QJsonValue& value);
}  // namespace PrettyJson

}  // namespace tavlen
