#pragma once
#include <QString>
#include <optional>

#include "service/json.h"

namespace tavlen {

// The settings of the key in use as the service keeps them.
struct KeySettings {
    // "auto", "force" or "off" as the service sends it.
    QString cacheMode = QStringLiteral("auto");
    // At most this many tokens per 24 hours; none means no limit.
    std::optional<double> dailyLimit;
    // Tokens the key spent in the last 24 hours.
    double spent24h = 0;

    // Reads a reply of GET "/api/settings"; members that are missing or of
    // another kind take the defaults above.
    static KeySettings fromJson(const J& reply) {
        KeySettings s;
        if (const auto mode = reply["cache_mode"].str()) s.cacheMode = *mode;
        s.dailyLimit = reply["daily_limit"].num();
        s.spent24h = reply["spent_24h"].num().value_or(0);
        return s;
    }
    bool operator==(const KeySettings&) const = default;
};

}  // namespace tavlen
