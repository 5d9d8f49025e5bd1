#pragma once
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "service/clock.h"

namespace tavlen {

// Turns the service's raw values into the texts the screens show: ISO 8601
// timestamps, relative times, token counts, price multipliers, plain numbers
// and the device behind a user-agent string. Dates and numbers follow the
// Russian locale and the local time zone; words go through the translation.
// Stateless; any thread may call it.
class Fmt {
public:
    Fmt() = delete;

    // An ISO 8601 internet date-time with or without fractional seconds
    // ("2024-05-01T12:30:45.123Z", "2024-05-01T12:30:45+03:00"); anything else is no date.
    static std::optional<QDateTime> date(const QString& iso);
    // "5 дек. 2026, 14:03" in local time. The input when it is not a date,
    // shown as another party's words are (`OutsideWords::shown`, on one line).
    static QString when(const QString& iso);
    // "05.12.2026, 14:03:09" in local time; what is not a date as `when` shows it.
    static QString stamp(const QString& iso);
    // "active now", "{n} min ago", "{n} h ago", then the `when` text; what is
    // not a date as `when` shows it.
    static QString ago(const QString& iso, const QDateTime& now = Clock::now());
    // Whether `x` can be shown as a figure: finite, and small enough (under
    // 2^53 either way) that a double still holds every whole number up to it.
    // Beyond that its text would run to hundreds of digits.
    static bool fits(double x);
    // The whole number nearest `x` (halves away from zero), or none when `x`
    // does not `fit`. A number from the service becomes an integer only
    // through here: a plain cast of one out of range is undefined behaviour.
    static std::optional<qint64> integer(double x);
    // 999 → "999", 1500 → "1.5K", 12000 → "12K", 2500000 → "2.5M", 12000000 → "12M".
    // Both number texts give "—" for a value that does not `fit`: no screen
    // shows "nan", "inf" or 300 digits.
    static QString tok(double x);
    // A decimal number in the Russian locale with at most `fraction` fraction digits ("12 345,7").
    static QString nf(double x, int fraction);
    // A price multiplier: "—" when absent or it does not `fit`, "13", "2.5", "0.25".
    static QString mul(std::optional<double> x);
    // The size of a file as the screens show it, in units of 1,000: "0 КБ",
    // "1 байт", "26 байт", "12 КБ" (kilobytes whole), "1,5 МБ".
    static QString bytes(qint64 n);
    // "Chrome · Windows", "curl", or the translation of "Unknown device".
    static QString device(const std::optional<QString>& ua);
};

}  // namespace tavlen
