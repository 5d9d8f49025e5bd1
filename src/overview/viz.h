#pragma once
#include <QDate>
#include <QFontMetricsF>
#include <QList>
#include <functional>
#include <QString>
#include <QStringList>

#include "design/t.h"

class QPainter;

namespace tavlen {

// The chart palette of the usage overview: seven model colours in spend
// order, the colour of everything folded into "Other", and the accent.
struct Viz {
    static const QList<Color>& slotColors();
    static constexpr Color other{0x9A9AA0, 0x6B6B72};
    static constexpr Color accent{0xD71921, 0xFF2D36};
};

// The top of a value axis: 1, 2, 2.5, 5 or 10 times a power of ten, at
// least `v`; 1 for anything not above 0 (NaN included).
double niceMax(double v);
// "yyyy-MM-dd" of a calendar day.
QString ymd(const QDate& date);
// The keys of the last `n` days ending with `today`, oldest first.
QStringList windowDays(int n, const QDate& today);
// The same, ending with the current local day.
QStringList windowDays(int n);
// "5 дек." style label of a day key; a text that is no such key unchanged.
QString shortDate(const QString& key);

// Draws the date labels under a chart of `n` days, counted back from the last
// day, at `baseline`: `left(i, width)` places day `i`'s label. Where they do
// not all fit side by side, fewer days are labelled at a longer regular step
// (from `step` up) rather than one left out where it would run into the
// next; one that still does is noted as left out.
void drawDateLabels(QPainter& p, const QStringList& days, const QFontMetricsF& metrics, qreal right, qreal baseline,
                    int step, const std::function<qreal(qsizetype i, qreal width)>& left);

// Rounding with halves away from zero into a whole number that is safe to
// convert: NaN gives 0 and values beyond ±9e15 stay at that bound, so no
// report value can make a conversion undefined.
qint64 roundWhole(double v);
// Whether a figure of the page can be shown: finite and within the bound that
// `roundWhole` keeps. Anything else is shown as "—" or its line left out.
bool showable(double v);
// A figure rounded to a whole number in the Russian grouping ("12 346"), or
// "—" when it cannot be shown.
QString wholeFigure(double v);

}  // namespace tavlen
