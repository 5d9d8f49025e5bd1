#pragma once
#include <QString>
#include <optional>

#include "service/json.h"

namespace tavlen {

// One logged request of the key: when it was made, the model that served it,
// its tokens, what it cost and how long it took. Read from a row of the
// service's request log (the history page's "items", the usage report's
// "recent"); a row with missing or unreadable members still gives a record.
struct HistoryItem {
    QString id;  // time, "#" and the row's index: unique within one reply
    QString time;
    QString model;
    double input = 0;
    double output = 0;
    double cacheRead = 0;
    double charged = 0;
    std::optional<double> durationMs;

    static HistoryItem fromJson(const J& row, int index);
    // A model id of the request log as the screens show it: the log's ids
    // are only ever shown, so they are read as another party's words are
    // shown (`OutsideWords::shown`, on one line) and never drawn as they came.
    static QString shownModel(const J& model);

    // The name a model id is shown under: the image studio's name for its
    // own model and, before the id, for the image models of two vendors.
    static QString displayName(const QString& model);
    // The tokens charged, whole from 100 on, else with one fraction digit.
    static QString chargeText(double charged);
    // Seconds with one fraction digit and a point, whatever the locale.
    static QString durationText(double ms);
};

}  // namespace tavlen
