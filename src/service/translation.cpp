#include "service/translation.h"

// Temporary: the catalog lookup lands with the catalog itself.
QString L(const QString& key, const QVariantMap& args) {
    QString text = key;
    for (auto it = args.begin(); it != args.end(); ++it) text.replace("{" + it.key() + "}", it.value().toString());
    return text;
}

QString LN(const QString& key, qint64 n, const QVariantMap& args) {
    QVariantMap all = args;
    all.insert("n", n);
    const QStringList forms = key.split('|');
    return L(forms.size() == 2 ? forms[n == 1 ? 0 : 1] : forms.first(), all);
}
