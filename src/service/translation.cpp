#include "service/translation.h"

#include "service/cabinet.h"

namespace tavlen {

namespace {

QString lookup(const QString& key) {
    const auto& ru = Cabinet::shared().ru;
    const auto it = ru.constFind(key);
    return it == ru.constEnd() ? key : *it;
}

// Each "{name}" of the map is replaced by its value's text; unknown
// placeholders stay as written.
QString fill(QString text, const QVariantMap& args) {
    if (args.isEmpty() || !text.contains(QLatin1Char('{'))) return text;
    for (auto it = args.constBegin(); it != args.constEnd(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value().toString());
    return text;
}

// Russian plural index: 0 for 1, 21, 31…; 1 for 2–4, 22–24…; 2 for the rest (11–19 included).
int russianForm(qint64 n) {
    const quint64 m = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    if (m % 100 >= 11 && m % 100 <= 19) return 2;
    const quint64 d = m % 10;
    return d == 1 ? 0 : (d >= 2 && d <= 4) ? 1 : 2;
}

}  // namespace

QString L(const QString& key, const QVariantMap& args) {
    return fill(lookup(key), args);
}

QString LN(const QString& key, qint64 n, const QVariantMap& args) {
    QVariantMap all = args;
    all.insert(QStringLiteral("n"), n);
    const QStringList forms = lookup(key).split(QLatin1Char('|'));
    // Two forms: the English pair (the table lacks the key); otherwise the Russian rule.
    const QString& form =
        forms.size() == 2 ? forms[n == 1 ? 0 : 1] : forms[std::min<qsizetype>(russianForm(n), forms.size() - 1)];
    return fill(form, all);
}

}  // namespace tavlen
