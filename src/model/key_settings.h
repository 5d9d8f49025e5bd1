#pragma once
#include <QString>
#include <optional>

#include "service/json.h"
#include "service/reply_shape.h"

namespace tavlen {

// The settings of the key in use as the service keeps them.
struct KeySettings {
    // "auto", "force" or "off" as the service sends it.
    QString cacheMode = QStringLiteral("auto");
    // At most this many tokens per 24 hours; none means no limit.
    std::optional<double> dailyLimit;
    // Tokens the key spent in the last 24 hours.
    double spent24h = 0;

    // Reads a reply of GET "/api/settings": none when it is not an object or
    // a member has the wrong kind (a mode that is not a text, a figure that
    // is not a number), so a reply of another shape is a failure and never
    // a pill or a limit read out of nothing; members that are missing or
    // null take the defaults above.
    static std::optional<KeySettings> fromJson(const J& reply) {
        if (!reply.raw || !reply.raw->isObject()) return std::nullopt;
        const J mode = reply["cache_mode"], limit = reply["daily_limit"], spent = reply["spent_24h"];
        if ((!mode.missing() && !mode.raw->isString()) || !ReplyShape::figure(limit) || !ReplyShape::figure(spent))
            return std::nullopt;
        KeySettings s;
        if (!mode.missing()) s.cacheMode = mode.raw->toString();
        s.dailyLimit = limit.num();
        s.spent24h = spent.num().value_or(0);
        return s;
    }
    bool operator==(const KeySettings&) const = default;
};

}  // namespace tavlen
