#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "service/cabinet.h"
#include "service/translation.h"

using namespace tavlen;

TEST(Translation, LooksUpExactKeyAndFallsBackToEnglish) {
    EXPECT_EQ(L("FAQ"), "FAQ");
    EXPECT_EQ(L("Unknown device"), QString::fromUtf8("Неизвестное устройство"));
    // No trimming or case folding: a near miss shows the English text.
    EXPECT_EQ(L("unknown device"), "unknown device");
    EXPECT_EQ(L("Unknown device "), "Unknown device ");
    EXPECT_EQ(L("Not in the table {name}, {n}", {{"name", "Аня"}, {"n", -3}}),
              QString::fromUtf8("Not in the table Аня, -3"));
}

TEST(Translation, FillsPlaceholdersAndKeepsUnknownOnes) {
    EXPECT_EQ(L("{n} min ago", {{"n", 7}}), QString::fromUtf8("7 мин назад"));
    EXPECT_EQ(L("{a} and {b} and {a}", {{"a", "x"}, {"c", "unused"}}), "x and {b} and x");
    EXPECT_EQ(L("{A} {a}", {{"a", 1}}), "{A} 1");  // case-sensitive
    EXPECT_EQ(L("{x}", {{"x", 2.5}}), "2.5");
    EXPECT_EQ(L("{x}", {{"x", qint64(-9000000000)}}), "-9000000000");
}

TEST(Translation, RussianPluralFormsFollowTheCount) {
    struct Case {
        qint64 n;
        const char* want;
    };
    const Case cases[] = {
        {1, "1 файл"},       {21, "21 файл"},
        {101, "101 файл"},   {-1, "-1 файл"},
        {2, "2 файла"},      {3, "3 файла"},
        {4, "4 файла"},      {22, "22 файла"},
        {104, "104 файла"},  {0, "0 файлов"},
        {5, "5 файлов"},     {11, "11 файлов"},
        {12, "12 файлов"},   {14, "14 файлов"},
        {19, "19 файлов"},   {111, "111 файлов"},
        {112, "112 файлов"}, {25, "25 файлов"},
        {-22, "-22 файла"},  {std::numeric_limits<qint64>::min(), "-9223372036854775808 файлов"},
    };
    for (const Case& c : cases) EXPECT_EQ(LN("{n} file|{n} files", c.n), QString::fromUtf8(c.want)) << c.n;
}

TEST(Translation, EnglishPairWhenTheTableLacksTheKey) {
    const char* key = "{n} gizmo|{n} gizmos";
    EXPECT_EQ(LN(key, 1), "1 gizmo");
    for (qint64 n : {0, 2, 21, -1}) EXPECT_EQ(LN(key, n), QString::number(n) + " gizmos") << n;
}

TEST(Translation, SingleOrManyFormsAndTheCountWins) {
    EXPECT_EQ(LN("{n} of {name}", 5, {{"name", "x"}}), "5 of x");
    EXPECT_EQ(LN("a {n}|b {n}|c {n}|d {n}", 7), "c 7");  // four forms: the Russian rule, first three only
    EXPECT_EQ(LN("a {n}|b {n}|c {n}|d {n}", 21), "a 21");
    EXPECT_EQ(LN("{n} file|{n} files", 3, {{"n", 99}}), QString::fromUtf8("3 файла"));
    EXPECT_EQ(LN("||", 5), "");  // empty forms count as forms
}

// Table integrity: a translation that drops or renames a placeholder, or a
// plural entry without its three forms, would show broken text.
TEST(Translation, TableEntriesKeepPlaceholdersAndPluralForms) {
    static const QRegularExpression placeholder(R"(\{[A-Za-z]+\})");
    const auto names = [](const QString& text) {
        QSet<QString> out;
        for (auto m = placeholder.globalMatch(text); m.hasNext();) out << m.next().captured(0);
        return out;
    };
    const auto& ru = Cabinet::shared().ru;
    int plurals = 0;
    for (auto it = ru.begin(); it != ru.end(); ++it) {
        const QString& key = it.key();
        const QString& value = it.value();
        EXPECT_FALSE(value.isEmpty()) << key.toStdString();
        EXPECT_EQ(names(key), names(value)) << key.toStdString();
        if (!key.contains('|')) continue;
        ++plurals;
        const QStringList english = key.split('|'), russian = value.split('|');
        EXPECT_EQ(english.size(), 2) << key.toStdString();
        ASSERT_EQ(russian.size(), 3) << key.toStdString();
        // Every form shows the figure: the count, or an amount of the
        // caller's whose count picks the form (the count always wins {n}).
        for (const QString& form : english + russian) {
            EXPECT_FALSE(names(form).isEmpty()) << key.toStdString();
            EXPECT_EQ(names(form), names(english[0])) << key.toStdString();
        }
    }
    EXPECT_GE(plurals, 19);
}
