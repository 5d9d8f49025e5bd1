#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "design/t.h"
#include "overview/usage_report.h"
#include "service/account.h"

namespace tavlen {

// Everything the overview's cards show, derived from one report, the window's
// day keys and the signed-in account. Pure: the same input gives the same
// values, and nothing is kept between draws.
struct UsageAggregation {
    QStringList keys;                       // the window's day keys, oldest first
    QList<UsageReport::Day> series;         // one row per key, a zero row where the report has none
    QList<UsageReport::ByModel> ranking;    // by spend, then requests, else report order
    QStringList kept;                       // models that keep a colour of their own
    QList<UsageReport::ByModel> spendRows;  // the ranking folded into "__other"
    QList<UsageReport::ByModel> requestRows;
    UsageReport::Totals current;
    std::optional<UsageReport::Totals> previous;
    double average = 0;  // tokens per request
    std::optional<double> previousAverage;
    std::optional<QString> greetingName;
    QList<double> spark;  // tokens of the last 30 days of the series, oldest first

    // A model's colour in every chart: the slot of its place in the spend
    // ranking, else the colour of "Other".
    Color colorOf(const QString& model) const;
    // The by-model table's colour: the same for kept models, "Other" for the rest.
    Color tableColor(const QString& model) const;

    static UsageAggregation make(const UsageReport& report, const QStringList& keys,
                                 const std::optional<Account>& account);
};

// The reserved id of the row that gathers the models without a colour.
inline const QString kOtherModel = QStringLiteral("__other");

// The kept rows in their order, then, when any row is not kept, one
// "__other" row with the summed requests and spend of the rest.
QList<UsageReport::ByModel> fold(const QList<UsageReport::ByModel>& rows, const QStringList& kept);

}  // namespace tavlen
