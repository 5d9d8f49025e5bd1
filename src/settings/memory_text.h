#pragma once
#include <QString>
#include <QStringList>

namespace tavlen {

// The memory is one plain text in which every line is a fact about the
// user, optionally led by a bullet ("-", "*" or "•").
namespace MemoryText {
// The facts: lines without their one leading bullet and the blanks around
// them, empty lines left out.
QStringList facts(const QString& text);
// The text without the fact at `index` (none left out when out of range),
// every remaining fact written as "- fact", one per line.
QString without(const QString& text, qsizetype index);
}  // namespace MemoryText

}  // namespace tavlen
