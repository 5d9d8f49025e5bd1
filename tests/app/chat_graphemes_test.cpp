/*
 * Checks that Graphemes cuts and counts text by the characters a reader sees, not by UTF-16 units,
 * and that longer() agrees with count() in every case.
 */
#include <gtest/gtest.h>

#include "model/graphemes.h"

using namespace tavlen;

TEST(ChatGraphemes, PrefixCountsUserPerceivedCharacters) {
    const QString family =
        QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const QString accent = QString::fromUtf8("e\xCC\x81");  // e + combining acute
    struct Case {
        QString text;
        qsizetype n;
        QString prefix;
        qsizetype count;
    } cases[] = {
        {"", 3, "", 0},
        {"abc", 3, "abc", 3},
        {"abcd", 3, "abc", 4},
        {"abc", 0, "", 3},
        {family + "x", 1, family, 2},
        {accent + accent + "z", 2, accent + accent, 3},
        {"a\r\nb", 2, "a\r\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Graphemes::prefix(c.text, c.n), c.prefix);
        EXPECT_EQ(Graphemes::count(c.text), c.count);
        // The limit itself is not longer: "abc" against 3 gives false, "abcd" gives true.
        EXPECT_EQ(Graphemes::longer(c.text, c.n), c.count > c.n);
    }
    // A long text cut at 60 keeps 60 whole characters.
    QString emoji;
    for (int i = 0; i < 100; ++i) emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    // Each of these characters takes two UTF-16 units, so 60 whole ones have size 120.
    EXPECT_EQ(Graphemes::prefix(emoji, 60).size(), 120);
}
