#include "chat/model_grouping.h"

#include <charconv>
#include <cmath>

namespace tavlen {

namespace ModelGrouping {

QString groupKey(const std::optional<QString>& provider, const std::optional<QString>& providerName) {
    if (provider && *provider == QLatin1String("own")) return QStringLiteral("own:") + providerName.value_or(QString());
    return provider.value_or(QString());
}

bool representable(double x) {
    // 2^63 is the first whole number a signed 64-bit integer cannot hold.
    return std::isfinite(x) && std::round(x) < 9223372036854775808.0;
}

QString mul(double x) {
    if (x >= 10) {
        if (!representable(x)) return QString::number(x, 'g', 17);
        return QString::number(qint64(std::round(x)));
    }
    // std::to_chars formats as C's printf does in the "C" locale, whatever
    // locale the process runs in.
    char buf[64];
    if (x >= 1) {
        const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1);
        QString s = QString::fromLatin1(buf, r.ptr - buf);
        if (s.endsWith(QLatin1String(".0"))) s.chop(2);
        return s;
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 2);
    return QString::fromLatin1(buf, r.ptr - buf);
}

std::optional<QString> priceText(const std::optional<QString>& provider, std::optional<double> output) {
    if (provider && *provider == QLatin1String("own")) return QStringLiteral("бесплатно");
    if (!output || !representable(*output)) return std::nullopt;
    return QStringLiteral("\u00D7") + mul(*output);
}

}  // namespace ModelGrouping

}  // namespace tavlen
