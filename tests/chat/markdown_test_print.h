#pragma once
#include <QString>
#include <ostream>


// Readable failure messages for the chat text tests.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << (s.size() > 400 ? s.first(400) + QStringLiteral("…") : s).toStdString() << '"';
}
