/*
 * Reads the service's usage reply into a UsageReport and builds the request path for it. The
 * constructor walks the JSON section by section and hands each row to a small reader, which fills
 * gaps with zeros or empty text, so one odd row doesn't stop the rest.
 */
#include "overview/usage_report.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace tavlen {

namespace {

std::optional<UsageReport::Totals> totals(const J& j) {
    // An absent section stays nullopt, which keeps it apart from a section whose figures are all
    // 0.
    if (j.missing()) return std::nullopt;
    return UsageReport::Totals{j["requests"].num(0), j["tokens"].num(0), j["spent"].num(0)};
}

UsageReport::Day day(const J& j) {
    return UsageReport::Day{j["date"].str(QString()), j["requests"].num(0), j["tokens"].num(0), j["spent"].num(0),
                            HistoryItem::shownModel(j["model"])};
}

UsageReport::ByModel readByModel(const J& j) {
    return UsageReport::ByModel{HistoryItem::shownModel(j["model"]), j["requests"].num(0), j["input_tokens"].num(0),
                                j["output_tokens"].num(0), j["spent"].num(0)};
}

}  // namespace

int UsageReport::cellIndex(std::optional<double> v) {
    // An absent value counts as 0, not as -1.
    const double x = v.value_or(0);
    if (!std::isfinite(x)) return -1;
    const double t = std::trunc(x);
    // The range is tested after truncation and before the cast, which would be undefined outside
    // it: 2147483647.9 still gives 2147483647, while 2147483648 gives -1.
    if (t < double(std::numeric_limits<int>::min()) || t > double(std::numeric_limits<int>::max())) return -1;
    return int(t);
}

UsageReport::UsageReport(const J& json) {
    runway = json["runway_days"].num();
    period = totals(json["period"]);
    previous = totals(json["previous"]);
    for (const J& e : json["by_model"].array()) byModel.append(readByModel(e));
    for (const J& e : json["by_day"].array()) byDay.append(day(e));
    // An empty array still sets byDayModel, to an empty list; only a missing member leaves it
    // nullopt.
    if (const J dm = json["by_day_model"]; !dm.missing()) {
        QList<Day> rows;
        for (const J& e : dm.array()) rows.append(day(e));
        byDayModel = rows;
    }
    for (const J& e : json["heat"].array())
        heat.append(
            Heat{cellIndex(e["dow"].num()), cellIndex(e["hour"].num()), e["requests"].num(0), e["tokens"].num(0)});
    const QList<J> rows = json["recent"].array();
    for (int i = 0; i < rows.size(); ++i) recent.append(HistoryItem::fromJson(rows[i], i));
}

QString UsageReport::path(int days, int offsetSeconds) {
    // Integer division: 20700 seconds gives 345 minutes.
    return QStringLiteral("/api/usage?days=%1&tz=%2").arg(days).arg(offsetSeconds / 60);
}

int UsageReport::localOffsetSeconds() {
    return QDateTime::currentDateTime().offsetFromUtc();
}

}  // namespace tavlen
