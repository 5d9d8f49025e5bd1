/*
 * Turns timestamps, figures, file sizes and user-agent strings into short display texts. The
 * timestamp formatters parse through `date` first and fall back to the cleaned input when it gives
 * none. `tok`, `nf` and `mul` ask `fits` before formatting, so the helpers they call receive
 * finite values of bounded length. Digits come from two sources: `cFormat`, which prints in the C
 * locale, and `ruLocale`, which supplies month names, grouping and the decimal comma. Halves do
 * not round alike everywhere: `whole` takes them away from zero, `cFormat` to the even digit.
 */
#include "service/fmt.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <locale.h>

#include "service/json.h"
#include "service/outside_words.h"
#include "service/translation.h"

namespace tavlen {

namespace {

// printf in the C locale (a decimal point whatever the process locale), with
// printf's own rounding: an exact tie goes to the even digit.
QString cFormat(const char* format, double x) {
    // uselocale switches the calling thread alone, so other threads keep their locale; this one
    // must get the old one back before returning, or its later C number formatting would change.
    const locale_t old = uselocale(cLocale());
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, format, x);
    uselocale(old);
    // snprintf returns the length the full text would have had, which may exceed the buffer; the
    // clamp keeps the read within the 511 characters actually stored.
    return n < 0 ? QString() : QString::fromLatin1(buf, std::min<int>(n, sizeof buf - 1));
}

// For formats with a `*`, which takes its digit count from an int argument ahead of the value:
// "%.*f" with 2 and 1.5 gives "1.50".
QString cFormat(const char* format, int precision, double x) {
    const locale_t old = uselocale(cLocale());
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, format, precision, x);
    uselocale(old);
    return n < 0 ? QString() : QString::fromLatin1(buf, std::min<int>(n, sizeof buf - 1));
}

// Rounded half away from zero, printed as a whole number of any size.
QString whole(double x) {
    const QString s = QString::number(std::round(x), 'f', 0);
    // A small negative such as -0.4 rounds to negative zero, whose sign would mean nothing to a
    // reader.
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// The shortest text that reads back as x, always with a fraction or an exponent ("0.0", "0.25", "1e-05").
QString shortestWithFraction(double x) {
    if (x == 0) return std::signbit(x) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    const double a = std::fabs(x);
    // Plain digits are kept for the middle range; outside it an exponent avoids a long row of
    // zeros, so 0.00001 becomes "1e-05".
    if (a < 1e-4 || a >= 9007199254740992.0) return QString::number(x, 'e', QLocale::FloatingPointShortest);
    QString s = QString::number(x, 'f', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.'))) s += QStringLiteral(".0");
    return s;
}

const QLocale& ruLocale() {
    static const QLocale loc(QLocale::Russian, QLocale::Russia);
    return loc;
}

// A time from the service that does not read as one is shown as it is
// written, as another party's words are.
QString notADate(const QString& iso) {
    return OutsideWords::shown(iso, OutsideWords::Lines::join);
}

QString formatLocal(const QString& iso, const QString& pattern) {
    const auto d = Fmt::date(iso);
    if (!d) return notADate(iso);
    // `date` gives UTC, so the move to local time has to come before the pattern is applied.
    return ruLocale().toString(d->toLocalTime(), pattern);
}

}  // namespace

bool Fmt::fits(double x) {
    return std::isfinite(x) && std::fabs(x) < 9007199254740992.0;
}

// The `fits` check comes first because it also rejects NaN and infinities; what passes is far
// inside the range of qint64, even after rounding.
std::optional<qint64> Fmt::integer(double x) {
    if (!fits(x)) return std::nullopt;
    return qint64(std::round(x));
}

// The pattern checks the shape and the Qt types check the values, so "2024-02-30T10:00:00Z"
// matches but gives no date. The result is in UTC whatever zone the text named.
std::optional<QDateTime> Fmt::date(const QString& iso) {
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})$)"));
    const auto m = re.match(iso);
    if (!m.hasMatch()) return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The fraction is padded and cut to three digits, not rounded: ".5" becomes "500" ms and
    // ".123456" becomes "123".
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     m.captured(7).isEmpty() ? 0 : (m.captured(7) + QStringLiteral("00")).left(3).toInt());
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    int offset = 0;
    const QString zone = m.captured(8);
    if (zone != QLatin1String("Z")) {
        const int hours = zone.mid(1, 2).toInt(), minutes = zone.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        // The sign covers hours and minutes together: "-03:30" is -(3 * 3600 + 30 * 60) = -12600
        // seconds.
        offset = (hours * 3600 + minutes * 60) * (zone.front() == QLatin1Char('-') ? -1 : 1);
    }
    // Local time is UTC plus the offset, so the offset is taken away: 12:30:45+03:00 becomes
    // 09:30:45 UTC.
    return QDateTime(day, time, Qt::UTC).addSecs(-offset);
}

QString Fmt::when(const QString& iso) {
    return formatLocal(iso, QStringLiteral("d MMM yyyy, HH:mm"));
}

QString Fmt::stamp(const QString& iso) {
    return formatLocal(iso, QStringLiteral("dd.MM.yyyy, HH:mm:ss"));
}

// Each limit is tested on the unrounded age, so the rounded figure can reach the next unit: 3599 s
// reads as 60 minutes and 86399 s as 24 hours. An age of 5400 s is 1.5 hours and shows as 2.
QString Fmt::ago(const QString& iso, const QDateTime& now) {
    const auto d = date(iso);
    if (!d) return notADate(iso);
    const double t = double(d->msecsTo(now)) / 1000.0;
    // A timestamp later than `now` gives a negative age and lands here too, so a clock slightly
    // behind the service's shows no negative minutes.
    if (t < 300) return L("active now");
    if (t < 3600) return L("{n} min ago", {{"n", qint64(std::round(t / 60))}});
    if (t < 86400) return L("{n} h ago", {{"n", qint64(std::round(t / 3600))}});
    return when(iso);
}

QString Fmt::tok(double x) {
    if (!fits(x)) return QStringLiteral("—");
    if (x >= 1'000'000) return cFormat(x >= 10'000'000 ? "%.0fM" : "%.1fM", x / 1'000'000);
    if (x >= 1'000) return cFormat(x >= 10'000 ? "%.0fK" : "%.1fK", x / 1'000);
    return whole(x);
}

QString Fmt::nf(double x, int fraction) {
    if (!fits(x)) return QStringLiteral("—");
    // Fixed digits with printf's half-to-even rounding of ties, then the
    // locale's grouping and decimal comma.
    QString s = cFormat("%.*f", std::clamp(fraction, 0, 20), x);
    // Zeros are trimmed only after a decimal point; without this test "100" would shrink to "1".
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative) s.remove(0, 1);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    QString integer = dot < 0 ? s : s.left(dot);
    const QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    const QLocale& loc = ruLocale();
    QString grouped;
    for (qsizetype i = 0; i < integer.size(); ++i) {
        // A separator goes in wherever the digits left are a multiple of three: in "12345" that is
        // before index 2, giving "12" and "345". The sign was removed earlier so that it is not
        // counted as a digit.
        if (i > 0 && (integer.size() - i) % 3 == 0) grouped += loc.groupSeparator();
        grouped += integer[i];
    }
    QString out = grouped;
    if (!frac.isEmpty()) out += loc.decimalPoint() + frac;
    // With two digits -0.001 prints as "-0.00" and is trimmed to "-0"; the minus is dropped when
    // only a zero remains.
    if (negative && out != QLatin1String("0")) out.prepend(QLatin1Char('-'));
    return out;
}

QString Fmt::bytes(qint64 n) {
    if (n == 0) return QStringLiteral("0 КБ");
    if (n > -1000 && n < 1000) return LN(QStringLiteral("{n} byte|{n} bytes"), n);
    static const char* const kUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double v = double(n) / 1000;
    int u = 0;
    // The limit is 999.5 rather than 1000 because kilobytes are rounded to whole: 999500 bytes
    // would read as 1000 of them, so it moves up and shows as 1 of the next unit. The bound on `u`
    // stops at the last name in `kUnits`.
    while (std::abs(v) >= 999.5 && u < 3) {
        v /= 1000;
        ++u;
    }
    // Kilobytes are whole; larger units keep one decimal when it says something.
    QString number;
    if (u == 0 || std::abs(v) >= 100)
        number = ruLocale().toString(qint64(std::llround(v)));
    else {
        number = ruLocale().toString(v, 'f', 1);
        // Rounding can produce the empty decimal as well: 99.96 prints as "100,0" and becomes
        // "100".
        if (number.endsWith(QStringLiteral(",0"))) number.chop(2);
    }
    // The no-break space keeps the number and its unit on one line.
    return number + QChar(0x00A0) + QString::fromUtf8(kUnits[u]);
}

QString Fmt::mul(std::optional<double> x) {
    if (!x) return QStringLiteral("—");
    const double v = *x;
    if (!fits(v)) return QStringLiteral("—");
    if (v >= 10) return whole(v);
    // 2.04 prints as "2.0" and becomes "2"; 9.96 prints as "10.0" and becomes "10".
    if (v >= 1) return cFormat("%.1f", v).remove(QStringLiteral(".0"));
    // Values below 1 keep two significant digits. Reading the text back gives the double nearest
    // to them, which then prints in its shortest form: 0.256 goes through "0.26" to 0.26.
    const auto back = J(QJsonValue(cFormat("%.2g", v))).num();
    return shortestWithFraction(back ? *back : v);
}

QString Fmt::device(const std::optional<QString>& ua) {
    if (!ua || ua->isEmpty()) return L("Unknown device");
    const QString& s = *ua;
    struct Rule {
        const char* pattern;
        const char* name;
    };
    // The first match wins, so order matters: Edge, Opera and Yandex Browser also send "Chrome/",
    // and Chrome also sends "Safari/". A more specific name must stand above the ones it contains.
    static const Rule browsers[] = {{"Edg/", "Edge"},        {"OPR/|Opera", "Opera"}, {"YaBrowser", "Yandex Browser"},
                                    {"Firefox/", "Firefox"}, {"Chrome/", "Chrome"},   {"Safari/", "Safari"},
                                    {"Tavlen-", "Tavlen"}};
    // Order matters here as well: iPhone user agents mention "Mac OS X" and Android ones mention
    // "Linux".
    static const Rule systems[] = {{"iPhone", "iPhone"},   {"iPad", "iPad"},
                                   {"Android", "Android"}, {"Mac OS X|Macintosh|macOS", "macOS"},
                                   {"Windows", "Windows"}, {"Linux", "Linux"}};
    QString browser;
    for (const Rule& r : browsers) {
        if (QRegularExpression(QString::fromLatin1(r.pattern)).match(s).hasMatch()) {
            browser = QString::fromLatin1(r.name);
            break;
        }
    }
    // Null means that no browser rule matched. The tool names are tried only then, and
    // "curl/8.1.0" gives "curl".
    if (browser.isNull()) {
        static const QRegularExpression tools(QStringLiteral("curl|node|python"),
                                              QRegularExpression::CaseInsensitiveOption);
        if (tools.match(s).hasMatch()) {
            // The first token: up to the first "/" or blank, leading separators skipped.
            static const QRegularExpression sep(QStringLiteral("[/ ]"));
            const QStringList parts = s.split(sep, Qt::SkipEmptyParts);
            browser = parts.isEmpty() ? QString(QLatin1String("")) : parts.first();
        } else {
            browser = L("Browser");
        }
    }
    for (const Rule& r : systems) {
        if (QRegularExpression(QString::fromLatin1(r.pattern)).match(s).hasMatch())
            return browser + QStringLiteral(" · ") + QString::fromLatin1(r.name);
    }
    // No system was recognised, so the browser or tool name stands alone without the separator.
    return browser;
}

}  // namespace tavlen
