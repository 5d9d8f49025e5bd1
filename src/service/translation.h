#pragma once
#include <QString>
#include <QVariantMap>

namespace tavlen {

// Every interface text is written in English where it is shown and passes
// through one of these; the catalog's table gives the Russian text.
QString L(const QString& key, const QVariantMap& args = {});
// For texts that depend on a count: "one|other" in English, three Russian forms.
QString LN(const QString& key, qint64 n, const QVariantMap& args = {});

}  // namespace tavlen
