/*
 * Checks the texts Fmt makes from dates, ages, token counts, numbers, multipliers, file sizes and
 * browser strings. Most tests walk a table of inputs and expected texts in one loop and print the
 * input on a mismatch, so a new rule usually means a new row. The tests whose result depends on
 * local time run in the FmtZone fixture, which swaps the process time zone and puts it back. Some
 * expected texts go through L(), and a few repeat the Russian literally, so that a lost
 * translation is noticed too.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "service/fmt.h"
#include "service/translation.h"

using namespace tavlen;

namespace {

// Runs a test in a fixed zone five hours east of UTC without daylight saving.
class FmtZone : public ::testing::Test {
protected:
    // The old zone must be read before it is overwritten. tzset() makes the C library reread TZ,
    // since a change of the environment alone need not reach its local time.
    void SetUp() override {
        saved_ = qgetenv("TZ");
        hadTz_ = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Asia/Yekaterinburg");
        tzset();
    }
    // TZ belongs to the whole process, so later tests would otherwise run five hours off. A
    // variable that was absent is removed, not set to an empty text, because an empty TZ means UTC
    // instead of the system's zone.
    void TearDown() override {
        if (hadTz_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }
    QByteArray saved_;
    // Needed beside saved_ because qgetenv gives an empty array both for an unset variable and for
    // one set to nothing.
    bool hadTz_ = false;
};

// Gives whole seconds with a closing Z, such as 2026-12-05T11:55:00Z, which is a form Fmt::date
// accepts; milliseconds are dropped.
QString iso(const QDateTime& t) {
    return t.toUTC().toString(Qt::ISODate);
}

}  // namespace

TEST(Fmt, DateAcceptsInternetDateTimeWithOrWithoutFraction) {
    const QDateTime want(QDate(2024, 5, 1), QTime(12, 30, 45), Qt::UTC);
    EXPECT_EQ(Fmt::date("2024-05-01T12:30:45Z"), want);
    EXPECT_EQ(Fmt::date("2024-05-01T12:30:45.123Z"), want.addMSecs(123));
    // The digits are a decimal fraction, not a count of milliseconds: .5 is 500 ms.
    EXPECT_EQ(Fmt::date("2024-05-01T12:30:45.5Z"), want.addMSecs(500));
    // Both offsets lead back to the same instant: 15:30:45 less 3 h, and 07:00:45 plus 5 h 30 min,
    // are 12:30:45 UTC. QDateTime compares instants, so the offset kept in the result does not
    // matter.
    EXPECT_EQ(Fmt::date("2024-05-01T15:30:45+03:00"), want);
    EXPECT_EQ(Fmt::date("2024-05-01T07:00:45.000-05:30"), want);
    // The time, the T and a zone are required, the calendar is checked (month 13, 30 February,
    // hour 25), and text after the zone spoils the whole.
    for (const char* bad : {"", "2024-05-01", "2024-05-01T12:30:45", "2024-05-01 12:30:45Z", "2024-13-01T12:30:45Z",
                            "2024-02-30T12:30:45Z", "2024-05-01T25:30:45Z", "yesterday", "2024-05-01T12:30:45Zjunk"})
        EXPECT_FALSE(Fmt::date(bad).has_value()) << bad;
}

TEST_F(FmtZone, WhenAndStampShowLocalTimeInRussian) {
    EXPECT_EQ(Fmt::when("2026-12-05T09:03:09Z"), QString::fromUtf8("5 дек. 2026, 14:03"));
    EXPECT_EQ(Fmt::stamp("2026-12-05T09:03:09.250Z"), "05.12.2026, 14:03:09");
    // 22:00 UTC plus five hours is 03:00 of the next day, so the day, the month and the year must
    // come from local time too.
    EXPECT_EQ(Fmt::when("2026-12-31T22:00:00Z"), QString::fromUtf8("1 янв. 2027, 03:00"));
    // Text that does not parse comes back unchanged, and a date without a time counts as such.
    EXPECT_EQ(Fmt::when("not a date"), "not a date");
    EXPECT_EQ(Fmt::stamp("2026-12-05"), "2026-12-05");
}

TEST_F(FmtZone, AgoStepsFromNowToMinutesToHoursToDate) {
    const QDateTime now(QDate(2026, 12, 5), QTime(12, 0, 0), Qt::UTC);
    struct Case {
        qint64 secondsAgo;
        QString want;
    };
    const QString old = iso(now.addSecs(-86400));
    // The unit is chosen by raw seconds (300, 3600, 86400) and only then rounded to the nearest.
    // So 329 s is 5.48, shown as 5 min, 330 s is 5.5, shown as 6, and 3599 s stays "60 min"
    // instead of turning into an hour. A time in the future, as a clock running ahead gives, reads
    // as active now.
    const Case cases[] = {
        {-3600, L("active now")},
        {0, L("active now")},
        {299, L("active now")},
        {300, L("{n} min ago", {{"n", 5}})},
        {329, L("{n} min ago", {{"n", 5}})},
        {330, L("{n} min ago", {{"n", 6}})},
        {3599, L("{n} min ago", {{"n", 60}})},
        {3600, L("{n} h ago", {{"n", 1}})},
        {5400, L("{n} h ago", {{"n", 2}})},
        {86399, L("{n} h ago", {{"n", 24}})},
        {86400, Fmt::when(old)},
    };
    for (const Case& c : cases) EXPECT_EQ(Fmt::ago(iso(now.addSecs(-c.secondsAgo)), now), c.want) << c.secondsAgo;
    // The table's wants come from L() as well, so this line ties the key to its Russian text.
    EXPECT_EQ(Fmt::ago(iso(now.addSecs(-300)), now), QString::fromUtf8("5 мин назад"));
    EXPECT_EQ(Fmt::ago(old, now), QString::fromUtf8("4 дек. 2026, 17:00"));
    EXPECT_EQ(Fmt::ago("soon", now), "soon");
}

TEST(Fmt, TokensRoundAndScale) {
    struct Case {
        double x;
        const char* want;
    };
    // The suffix and the decimals follow the unrounded value: 999.5 gives "1000" without K, 9999
    // gives "10.0K", and 999999 gives "1000K". Scaled ties go to the even digit (12.5K is "12K",
    // 13.5M is "14M"), while below a thousand a half goes away from zero, as -2.5 shows. A result
    // of zero has no minus sign.
    const Case cases[] = {
        {0, "0"},          {999.4, "999"},    {999.5, "1000"},   {-2.5, "-3"},      {-0.4, "0"},
        {1000, "1.0K"},    {1250, "1.2K"},    {9999, "10.0K"},   {10000, "10K"},    {12500, "12K"},
        {999999, "1000K"}, {1000000, "1.0M"}, {2500000, "2.5M"}, {10000000, "10M"}, {12500000, "12M"},
        {13500000, "14M"}, {9e15, "9000000000M"}, {1e300, "—"}, {-1e300, "—"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fmt::tok(c.x), QString::fromUtf8(c.want)) << c.x;
    EXPECT_EQ(Fmt::tok(std::numeric_limits<double>::quiet_NaN()), QString::fromUtf8("—"));
}

TEST(Fmt, TokensIgnoreTheProcessLocale) {
    // Copied at once, because a later setlocale call may overwrite the text the pointer leads to.
    const std::string saved = setlocale(LC_NUMERIC, nullptr);
    if (!setlocale(LC_NUMERIC, "ru_RU.UTF-8")) GTEST_SKIP() << "no ru_RU locale installed";
    EXPECT_EQ(Fmt::tok(2500000), "2.5M");
    EXPECT_EQ(Fmt::mul(2.5), "2.5");
    // The locale is process-wide. The checks above are EXPECT, not ASSERT, so a mismatch still
    // reaches this line.
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Fmt, NumbersUseRussianGroupingAndComma) {
    // Taken from QLocale instead of typed, so the wants follow the separator of the Qt in use.
    const QString nb = QLocale(QLocale::Russian, QLocale::Russia).groupSeparator();
    struct Case {
        double x;
        int fraction;
        QString want;
    };
    // The second figure is the most decimals allowed, not a fixed width: 1.0 with 3 is "1" and 0.5
    // with 2 is "0,5". A negative that rounds to zero loses its minus.
    const Case cases[] = {
        {12345.678, 1, "12" + nb + "345,7"},
        {12345.678, 0, "12" + nb + "346"},
        {1234567.8, 0, "1" + nb + "234" + nb + "568"},
        {0.5, 2, "0,5"},
        {1.0, 3, "1"},
        {999, 2, "999"},
        {-1234.5, 1, "-1" + nb + "234,5"},
        {0.125, 2, "0,12"},  // an exact tie rounds to even
        {-0.0001, 2, "0"},
        // A figure no screen can show: not a number, infinite, or beyond 2^53.
        {std::numeric_limits<double>::quiet_NaN(), 0, "—"},
        {std::numeric_limits<double>::infinity(), 0, "—"},
        {-std::numeric_limits<double>::infinity(), 1, "—"},
        {1e300, 0, "—"},
        {9007199254740992.0, 0, "—"},
        {9007199254740991.0, 0, "9" + nb + "007" + nb + "199" + nb + "254" + nb + "740" + nb + "991"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fmt::nf(c.x, c.fraction), c.want) << c.x << " " << c.fraction;
}

TEST(Fmt, MultipliersPickTheirForm) {
    struct Case {
        std::optional<double> x;
        const char* want;
    };
    // From 10 up the figure is whole, with halves rounded up (12.5 is "13"); from 1 to 10 it has
    // one decimal, and a zero there is dropped (1.04 is "1"). Smaller values keep two significant
    // digits and gain ".0" when whole, so 0.998 becomes "1.0"; zero and -3 take that form too.
    const Case cases[] = {
        {std::nullopt, "—"}, {1, "1"},       {10, "10"},         {12.5, "13"},    {2.5, "2.5"},
        {9.96, "10"},        {1.04, "1"},    {0.25, "0.25"},     {0.123, "0.12"}, {0.5, "0.5"},
        {0, "0.0"},          {0.998, "1.0"}, {0.00001, "1e-05"}, {-3, "-3.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fmt::mul(c.x), QString::fromUtf8(c.want)) << c.x.value_or(-1);
}

// A file's size: bytes under a kilobyte take the Russian plural of "байт".
TEST(Fmt, FileSizes) {
    // The plural follows the last digits: 21 goes like 1 and 22 like 2, but 11, 14 and 111 take
    // the form of 5. Units are decimal, so 1'000 bytes make one kilobyte. Zero is the exception
    // and is shown in kilobytes.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "0 КБ"},
                 {1, "1 байт"},
                 {2, "2 байта"},
                 {3, "3 байта"},
                 {4, "4 байта"},
                 {5, "5 байт"},
                 {11, "11 байт"},
                 {14, "14 байт"},
                 {20, "20 байт"},
                 {21, "21 байт"},
                 {22, "22 байта"},
                 {26, "26 байт"},
                 {111, "111 байт"},
                 {512, "512 байт"},
                 {999, "999 байт"},
                 {1'000, "1\u00a0КБ"},
                 {12'345, "12\u00a0КБ"},
                 {999'499, "999\u00a0КБ"},
                 {1'500'000, "1,5\u00a0МБ"},
                 {20'000'000, "20\u00a0МБ"},
                 {2'000'000'000, "2\u00a0ГБ"}};
    for (const auto& c : cases) EXPECT_EQ(Fmt::bytes(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(Fmt, DeviceNamesBrowserAndSystem) {
    struct Case {
        const char* ua;
        QString want;
    };
    // Names overlap in these strings, so the order of matching matters: Edge, Opera and Yandex
    // also say Chrome and Safari, Android also says Linux, and the iPhone says "like Mac OS X".
    // The narrower name has to win.
    const Case cases[] = {
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36",
         "Chrome · Windows"},
        {"Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 Chrome/131.0 Safari/537.36 Edg/131.0", "Edge · Windows"},
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 Chrome/131.0 Safari/537.36 OPR/115.0", "Opera · Linux"},
        {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 Chrome/131.0 Mobile Safari/537.36",
         "Chrome · Android"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 18_0 like Mac OS X) Safari/604.1", "Safari · iPhone"},
        {"Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) Chrome/131.0 Safari/537.36", "Chrome · macOS"},
        {"Mozilla/5.0 (X11; Ubuntu; Linux x86_64; rv:133.0) Gecko/20100101 Firefox/133.0", "Firefox · Linux"},
        {"Mozilla/5.0 YaBrowser/24.1 Chrome/120 Safari/537.36 (Windows)", "Yandex Browser · Windows"},
        {"Tavlen-Linux/1.0", "Tavlen · Linux"},
        {"curl/8.4.0", "curl"},
        {"python-requests/2.31", "python-requests"},
        {"  /Node.js v20", "Node.js"},
        {"TavlenMac/1.0", L("Browser")},
        {"something", L("Browser")},
        {"Wget on Linux", L("Browser") + " · Linux"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fmt::device(QString(c.ua)), c.want) << c.ua;
    // No string and an empty one give the same text.
    EXPECT_EQ(Fmt::device(std::nullopt), L("Unknown device"));
    EXPECT_EQ(Fmt::device(QString("")), QString::fromUtf8("Неизвестное устройство"));
}
