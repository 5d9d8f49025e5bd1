/*
 * Reads the memory text as a list of facts and writes it back with one fact left out; the index
 * counts facts, not raw lines.
 */
#include "settings/memory_text.h"

#include <QRegularExpression>

#include "settings/trim_blanks.h"

namespace tavlen {

QStringList MemoryText::facts(const QString& text) {
    static const QRegularExpression bullet(QStringLiteral("^[-*\u2022]\\s*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString s = piece;
        // One bullet goes, so "- - a" gives "- a"; without() writes that fact as "- - a", which
        // reads back the same.
        s.remove(bullet);
        s = trimBlanks(s);
        if (!s.isEmpty()) out << s;
    }
    return out;
}

QString MemoryText::without(const QString& text, qsizetype index) {
    QStringList lines;
    const QStringList all = facts(text);
    for (qsizetype i = 0; i < all.size(); ++i)
        if (i != index) lines << QStringLiteral("- ") + all.at(i);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tavlen
