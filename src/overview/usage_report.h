#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "model/history_item.h"
#include "service/json.h"

namespace tavlen {

// The usage report of the key in use over a window of days, as the service
// answers GET "/api/usage". Read leniently: no key is required, a missing,
// null or mistyped value takes its default, and reading never fails.
struct UsageReport {
    struct Totals {
        double requests = 0;
        double tokens = 0;
        double spent = 0;  // charged to the key, in tokens of its balance
    };
    struct ByModel {
        QString model;
        double requests = 0;
        double input = 0;
        double output = 0;
        double spent = 0;
    };
    struct Day {
        QString date;  // "yyyy-MM-dd", the user's local calendar
        double requests = 0;
        double tokens = 0;
        double spent = 0;
        QString model;  // only in rows of "by_day_model"
    };
    struct Heat {
        int dow = 0;  // 1 Monday … 7 Sunday; anything else names no cell
        int hour = 0;
        double requests = 0;
        double tokens = 0;
    };

    std::optional<double> runway;
    std::optional<Totals> period;
    std::optional<Totals> previous;
    QList<ByModel> byModel;
    QList<Day> byDay;
    std::optional<QList<Day>> byDayModel;
    QList<Heat> heat;
    QList<HistoryItem> recent;

    UsageReport() = default;
    explicit UsageReport(const J& json);

    // The service path of the report for a window of `days` in a zone
    // `offsetSeconds` east of GMT: minutes, the remainder dropped toward zero.
    static QString path(int days, int offsetSeconds);
    // The local zone's offset from GMT right now, in seconds.
    static int localOffsetSeconds();
    // A weekday or hour read from the report as a whole number: truncated
    // toward zero; a value that is not finite or lies beyond the range of an
    // int names no cell and becomes -1.
    static int cellIndex(std::optional<double> v);
};

}  // namespace tavlen
