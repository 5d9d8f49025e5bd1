#include "settings/memory_text.h"

#include <QRegularExpression>

namespace tavlen {

namespace {

QString memoryTrimBlanks(const QString& s) {
    auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype a = 0, b = s.size();
    while (a < b && blank(s.at(a))) ++a;
    while (b > a && blank(s.at(b - 1))) --b;
    return s.mid(a, b - a);
}

}  // namespace

QStringList MemoryText::facts(const QString& text) {
    static const QRegularExpression bullet(QStringLiteral("^[-*\u2022]\\s*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString s = piece;
        s.remove(bullet);
        s = memoryTrimBlanks(s);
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
