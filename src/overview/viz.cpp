/*
 * Gives the usage charts their shared ground: the palette, the axis top, the day keys of a window,
 * the rounding of figures and the row of date labels. Day keys run oldest first, and
 * drawDateLabels turns them into short Russian dates and thins them until they fit. Figures pass
 * showable before roundWhole, so a clamped value isn't shown as a real one.
 */
#include "overview/viz.h"

#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "design/drawn_text.h"
#include "design/paint_log.h"

#include "service/clock.h"
#include "service/fmt.h"

namespace tavlen {

const QList<Color>& Viz::slotColors() {
    static const QList<Color> colors = {
        {0xD71921, 0xFF2D36}, {0x2B2B2E, 0xEDEDED}, {0x8E8E93, 0x8E8E93}, {0xF08A4B, 0xFF8A4C},
        {0xC4C4C8, 0x4A4A4F}, {0x7A1218, 0xB3141C}, {0x5B5B60, 0xC4C4C8},
    };
    return colors;
}

double niceMax(double v) {
    if (!(v > 0)) return 1;
    if (!std::isfinite(v)) return v;
    // The power of ten at or below v. For 230 it is 100, and the steps 100 and 200 fall short, so
    // the axis ends at 250.
    const double m = std::pow(10.0, std::floor(std::log10(v)));
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * m >= v) return step * m;
    return 10 * m;
}

QString ymd(const QDate& date) {
    if (!date.isValid()) return QStringLiteral("0000-00-00");
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // The digit arithmetic below holds only for years 0 to 9999: 12345 / 1000 is 12, which would
    // give '<' instead of a digit.
    if (y < 0 || y > 9999) return QString::asprintf("%04d-%02d-%02d", y, m, d);
    // Written digit by digit: a window of a year asks for hundreds of keys.
    const char16_t text[10] = {char16_t(u'0' + y / 1000),     char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                               char16_t(u'0' + y % 10),       u'-',                           char16_t(u'0' + m / 10),
                               char16_t(u'0' + m % 10),       u'-',                           char16_t(u'0' + d / 10),
                               char16_t(u'0' + d % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QStringList windowDays(int n, const QDate& today) {
    QStringList keys;
    if (n <= 0) return keys;
    keys.reserve(n);
    for (int i = n - 1; i >= 0; --i) {
        const QDate d = today.addDays(-i);
        // A day that can't be represented falls back to today, so the list still has exactly n
        // keys.
        keys.append(ymd(d.isValid() ? d : today));
    }
    return keys;
}

QStringList windowDays(int n) {
    return windowDays(n, Clock::now().toLocalTime().date());
}

QString shortDate(const QString& key) {
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QDate d = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid() || key.size() != 10) return key;
    return ru.toString(d, QStringLiteral("d MMM"));
}

namespace {
// Just under 2^53, so whole numbers up to this bound are exact as doubles, and far inside the
// range of qint64.
constexpr double kWholeBound = 9e15;
}

bool showable(double v) {
    return Fmt::fits(v);
}

QString wholeFigure(double v) {
    return showable(v) ? Fmt::nf(double(roundWhole(v)), 0) : QStringLiteral("—");
}

qint64 roundWhole(double v) {
    constexpr double bound = kWholeBound;
    // clamp hands NaN through, because comparisons with it are false, and converting NaN to an
    // integer is undefined.
    if (std::isnan(v)) return 0;
    return qint64(std::round(std::clamp(v, -bound, bound)));
}

void drawDateLabels(QPainter& p, const QStringList& days, const QFontMetricsF& metrics, qreal right, qreal baseline,
                    int step, const std::function<qreal(qsizetype i, qreal width)>& left) {
    struct Label {
        QString text;
        qreal x, width;
        bool fits;
    };
    const qsizetype n = days.size();
    const auto labels = [&](int every) {
        QList<Label> out;
        qreal limit = right;
        for (qsizetype i = n - 1; i >= 0; --i) {
            // Steps are counted from the last day: with 30 days and a step of 7, indexes 29, 22,
            // 15, 8 and 1 are labelled.
            if (i != n - 1 && i % every != (n - 1) % every) continue;
            const QString t = shortDate(days[i]);
            const qreal tw = metrics.horizontalAdvance(t);
            const qreal tx = left(i, tw);
            const bool fits = tx + tw <= limit;
            out.append({t, tx, tw, fits});
            // Only a label that fits moves the limit, leaving a gap of 6 before the next one to
            // its left.
            if (fits) limit = tx - 6;
        }
        return out;
    };
    QList<Label> shown;
    // The step must start at 1 or more, since it is used as a divisor. The loop ends at the latest
    // when it reaches n, where only the last day is left.
    for (;; ++step) {
        shown = labels(step);
        if (step >= n || std::all_of(shown.begin(), shown.end(), [](const Label& l) { return l.fits; })) break;
    }
    // A label that doesn't fit can only be the last day's, standing alone.
    for (const Label& l : shown) {
        if (l.fits)
            DrawnText::at(p, QPointF(l.x, baseline), l.text);
        else
            PaintLog::drop(p, QRectF(l.x, baseline + metrics.descent() - metrics.height(), l.width, metrics.height()),
                           l.text);
    }
}

}  // namespace tavlen
