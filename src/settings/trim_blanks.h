#pragma once
#include <QString>

namespace tavlen {

// `s` without the blanks and tabs at its ends; line breaks are kept, since
// what the user typed over several lines keeps its shape.
QString trimBlanks(const QString& s);

}  // namespace tavlen
