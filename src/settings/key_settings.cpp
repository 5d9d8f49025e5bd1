/*
 * Reads a settings reply into a value and signals listeners only when the shared value differs.
 */
#include "settings/key_settings.h"

namespace tavlen {

KeySettings KeySettings::from(const J& reply) {
    KeySettings s;
    s.cacheMode = reply["cache_mode"].str(QStringLiteral("auto"));
    const J limit = reply["daily_limit"];
    // A JSON null leaves the limit empty, which means no limit.
    if (limit.raw && (limit.raw->isDouble() || limit.raw->isString())) s.dailyLimit = limit.num();
    s.spent24h = reply["spent_24h"].num(0);
    return s;
}

void KeySettingsBinding::set(const std::optional<KeySettings>& v) {
    if (v == value_) return;
    value_ = v;
    Q_EMIT changed();
}

}  // namespace tavlen
