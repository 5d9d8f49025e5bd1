/*
 * Derives from one usage report the figures and rows that the overview shows.
 * UsageAggregation::make ranks the models by spend and keeps as many as there are colours; fold
 * merges the others into one row. The order of the kept list also decides the colours, so a model
 * has the same colour whichever way the rows are sorted.
 */
#include "overview/usage_aggregation.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

#include "overview/viz.h"

namespace tavlen {

namespace {
// A sort key with NaN below every number, so that a malformed figure ranks
// last instead of breaking the ordering the sort relies on.
double rankKey(double v) {
    return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v;
}
}  // namespace

// Keeps the order of the incoming rows and appends the merged row at the end, if anything was
// merged. That row sums requests and spend; its other figures stay zero.
QList<UsageReport::ByModel> fold(const QList<UsageReport::ByModel>& rows, const QStringList& kept) {
    const QSet<QString> keep(kept.begin(), kept.end());
    QList<UsageReport::ByModel> out;
    UsageReport::ByModel other{kOtherModel, 0, 0, 0, 0};
    bool folded = false;
    for (const UsageReport::ByModel& r : rows) {
        if (keep.contains(r.model)) {
            out.append(r);
        } else {
            folded = true;
            other.requests += r.requests;
            other.spent += r.spent;
        }
    }
    if (folded) out.append(other);
    return out;
}

Color UsageAggregation::colorOf(const QString& model) const {
    if (model == kOtherModel) return Viz::other;
    const qsizetype i = kept.indexOf(model);
    // The rank by spend picks the colour. The bounds test covers both a model not found, at -1,
    // and a rank beyond the colours.
    if (i >= 0 && i < Viz::slotColors().size()) return Viz::slotColors().at(i);
    return Viz::other;
}

Color UsageAggregation::tableColor(const QString& model) const {
    return kept.contains(model) ? colorOf(model) : colorOf(kOtherModel);
}

UsageAggregation UsageAggregation::make(const UsageReport& report, const QStringList& keys,
                                        const std::optional<Account>& account) {
    UsageAggregation a;
    a.keys = keys;

    // The first row of a date counts.
    QHash<QString, qsizetype> byDate;
    byDate.reserve(report.byDay.size());
    for (qsizetype i = report.byDay.size() - 1; i >= 0; --i) byDate[report.byDay[i].date] = i;
    a.series.reserve(keys.size());
    // Yields exactly one entry per key, in key order, with zeros for a date the report lacks.
    for (const QString& key : keys) {
        const auto it = byDate.constFind(key);
        a.series.append(it != byDate.cend() ? report.byDay[*it] : UsageReport::Day{key, 0, 0, 0, QString()});
    }

    a.ranking = report.byModel;
    // Equal spend is decided by requests, and a full tie keeps the report's order.
    std::stable_sort(a.ranking.begin(), a.ranking.end(), [](const auto& x, const auto& y) {
        const double xs = rankKey(x.spent), ys = rankKey(y.spent);
        if (xs != ys) return xs > ys;
        return rankKey(x.requests) > rankKey(y.requests);
    });
    const qsizetype slotCount = Viz::slotColors().size();
    // The merged row needs a place too: with 6 colours, 6 models are all kept, but of 7 the first
    // 5 are kept and 2 merged.
    const qsizetype k = a.ranking.size() <= slotCount ? slotCount : slotCount - 1;
    for (qsizetype i = 0; i < std::min(k, a.ranking.size()); ++i) a.kept.append(a.ranking[i].model);

    a.spendRows = fold(a.ranking, a.kept);
    QList<UsageReport::ByModel> byRequests = a.ranking;
    std::stable_sort(byRequests.begin(), byRequests.end(),
                     [](const auto& x, const auto& y) { return rankKey(x.requests) > rankKey(y.requests); });
    a.requestRows = fold(byRequests, a.kept);
    std::stable_sort(a.requestRows.begin(), a.requestRows.end(), [](const auto& x, const auto& y) {
        const bool xo = x.model == kOtherModel, yo = y.model == kOtherModel;
        // The merged row sorts last however many requests it has. Two such rows compare as equal,
        // which keeps the ordering strict.
        if (xo || yo) return !xo && yo;
        return rankKey(x.requests) > rankKey(y.requests);
    });

    if (report.period) {
        a.current = *report.period;
    } else {
        // Sums the report's own rows rather than the series, so dates outside the keys count as
        // well.
        for (const UsageReport::Day& d : report.byDay) {
            a.current.requests += d.requests;
            a.current.tokens += d.tokens;
            a.current.spent += d.spent;
        }
    }
    a.previous = report.previous;
    // Zero requests give an average of 0 instead of a division by zero; 12000 tokens over 40
    // requests give 300.
    a.average = a.current.requests > 0 ? a.current.tokens / a.current.requests : 0;
    if (a.previous) a.previousAverage = a.previous->requests > 0 ? a.previous->tokens / a.previous->requests : 0;

    if (account && account->profile) {
        const Profile& p = *account->profile;
        if (p.name) {
            const QStringList words = p.name->split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // A name made of spaces has no words, so the login is tried next.
            if (!words.isEmpty()) a.greetingName = words.first();
        }
        if (!a.greetingName && p.login) a.greetingName = *p.login;
    }

    // The last 30 entries: of 90 days it starts at 60, and with fewer than 30 at 0.
    const qsizetype from = std::max<qsizetype>(0, a.series.size() - 30);
    for (qsizetype i = from; i < a.series.size(); ++i) a.spark.append(a.series[i].tokens);
    return a;
}

}  // namespace tavlen
