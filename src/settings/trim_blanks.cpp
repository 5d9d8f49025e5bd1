/*
 * Strips tabs and space separators, no-break spaces included, from both ends by moving two indexes
 * towards each other.
 */
#include "settings/trim_blanks.h"

namespace tavlen {

QString trimBlanks(const QString& s) {
    auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype a = 0, b = s.size();
    while (a < b && blank(s.at(a))) ++a;
    while (b > a && blank(s.at(b - 1))) --b;
    return s.mid(a, b - a);
}

}  // namespace tavlen
