#pragma once
#include <QString>
#include <optional>

#include "service/json.h"

namespace tavlen {

// One row of the request history as the service lists it. Read leniently:
// a missing or mistyped value takes its default, so a malformed row still
// shows, with empty texts and zeros.
struct HistoryItem {
    QString id;  // the time text, "#", the row's position: unique even for equal times
    QString time;
    QString model;
    double input = 0;
    double output = 0;
    double cacheRead = 0;
    double charged = 0;
    std::optional<double> durationMs;

    HistoryItem() = default;
    HistoryItem(const J& row, int index);
};

}  // namespace tavlen
