#pragma once
#include <QString>
#include <cmath>
#include <optional>

#include "service/api.h"
#include "service/json.h"
#include "service/fmt.h"

namespace tavlen {

// Ids the service hands out, made safe to put into a request path. A row
// whose id gives none here offers no action: a request for "…/0" or for the
// collection itself must never go out by accident.
struct PathId {
    // A numeric id (a number or a numeric text): finite, whole after
    // truncation, above 0 and within the range a double holds exactly.
    static std::optional<qint64> whole(const J& v) {
        const std::optional<double> n = v.num();
        if (!n || *n < 1) return std::nullopt;
        return Fmt::integer(std::trunc(*n));
    }
    // A text (or numeric) id as one percent-encoded path segment.
    static std::optional<QString> segment(const J& v) {
        const std::optional<QString> s = v.str();
        if (!s || s->isEmpty()) return std::nullopt;
        try {
            return API::segment(*s);
        } catch (...) {
            return std::nullopt;
        }
    }
};

}  // namespace tavlen
