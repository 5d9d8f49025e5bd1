// Another party's words before they are shown: nothing in them steers the
// drawing (controls, bidirectional overrides), what cannot be read shows as
// one replacement character, and the log keeps every character as it came.
#include <gtest/gtest.h>

#include "service/outside_words.h"

using namespace tavlen;

namespace {
// A text of UTF-16 units as written, NULs and lone surrogates included.
template <size_t N>
QString u(const char16_t (&s)[N]) {
    // The length is passed on, less the closing NUL, so a NUL inside the text does not end it.
    return QString::fromUtf16(s, N - 1);
}
}  // namespace

TEST(OutsideWords, ShowsOnlyWhatDrawsAsItReads) {
    using L = OutsideWords::Lines;
    const QChar fffd(QChar::ReplacementCharacter);
    struct Case {
        const char* name;
        QString in;
        L lines;
        QString want;
    };
    const Case cases[] = {
        {"plain words stay", u(u"Ключ не подошёл: «tv_…» 😀 👩‍💻"), L::keep, u(u"Ключ не подошёл: «tv_…» 😀 👩‍💻")},
        {"an override cannot reverse a word", u(u"\u202Eконец\u202C"), L::keep, u(u"конец")},
        {"embeddings, isolates and marks go", u(u"a\u202Ab\u202Bc\u202Dd\u2066e\u2067f\u2068g\u2069h\u200Ei\u200Fj\u061Ck"),
         L::keep, u(u"abcdefghijk")},
        {"controls go, a tab is a space", u(u"a\u0000b\u0007c\u001Bd\u007Fe\u009Bf\tg"), L::keep, u(u"abcdef g")},
        {"every line break is a line feed", u(u"a\r\nb\rc\u2028d\u2029e\u0085f\ng"), L::keep, u(u"a\nb\nc\nd\ne\nf\ng")},
        {"or a space on one line", u(u"a\r\nb\rc\u2028d\ne"), L::join, u(u"a b c d e")},
        {"a lone surrogate is one replacement", u(u"x\xD800y\xDC00\xDC00z\xDBFF"), L::keep,
         u(u"x") + fffd + u(u"y") + fffd + u(u"z") + fffd},
        {"bytes that were not UTF-8 are one replacement", QString::fromUtf8("a\xff\xfe\xfd" "b"), L::keep,
         u(u"a") + fffd + u(u"b")},
        {"noncharacters too", u(u"a\uFFFE\uFFFF\uFDD0b"), L::keep, u(u"a") + fffd + u(u"b")},
        {"invisible marks that draw nothing go", u(u"\uFEFFa\uFFF9b\uFFFB"), L::keep, u(u"ab")},
        {"trimmed of what is left around", u(u"\n \u0000 hi \u202E\n\t"), L::keep, u(u"hi")},
        {"nothing left", u(u"\u0001\u202E\r\n"), L::keep, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(OutsideWords::shown(c.in, c.lines), c.want) << c.name;
}

TEST(OutsideWords, TheLogKeepsEveryCharacterOnOneLine) {
    const QString in = u(u"a\\b\u202Eконец\n\u0007\xD800 😀\uFFFD");
    // The backslash is escaped as well, so an escape in the log cannot be confused with the same
    // letters in the words. A replacement character that was already there is also spelled out,
    // while the whole pair of the emoji stays as it is.
    EXPECT_EQ(OutsideWords::logged(in), u(u"a\\u005cb\\u202eконец\\u000a\\u0007\\ud800 😀\\ufffd"));
    // Long words are logged whole.
    const QString longWords = QString(200'000, QLatin1Char('w')) + QChar(0x202E) + QStringLiteral("end");
    EXPECT_EQ(OutsideWords::logged(longWords), QString(200'000, QLatin1Char('w')) + QStringLiteral("\\u202eend"));
}

// A few words before the program's own: cut after a whole character, on one
// line, with the ellipsis counted among the characters.
TEST(OutsideWords, BriefWordsEndAfterAWholeCharacter) {
    // Three emoji of two units each and two joiners between them.
    const QString family = u(u"👩‍👩‍👧");  // one character of eight units
    struct Case {
        const char* name;
        QString in;
        qsizetype most;
        QString want;
    };
    // `most` counts characters as a reader sees them, and the ellipsis takes one place: "abcd"
    // with 3 keeps two letters. Spaces and open marks at the cut then go, which may leave fewer:
    // of "Not found. . Try again" with 14 the first 13 characters end in stops and spaces, so "Not
    // found…" remains. The rows after a Devanagari or Thai letter are there because Qt's boundary
    // finder splits sequences in such text.
    const Case cases[] = {
        {"short words stay whole", u(u"Not Found"), 9, u(u"Not Found")},
        {"cleaned first, then counted", u(u"\u202Ea\nb\u0007c "), 4, u(u"a bc")},
        {"one more is cut", u(u"abcd"), 3, u(u"ab…")},
        {"a character of many units counts once", family + family + family, 3, family + family + family},
        {"and is never split", u(u"ab") + family + u(u"cd"), 4, u(u"ab") + family + u(u"…")},
        {"no space before the ellipsis", u(u"ab cd"), 4, u(u"ab…")},
        {"an emoji after a Devanagari letter is never halved", u(u"क😀x"), 3, u(u"क😀x")},
        {"and is cut after whole", u(u"क😀xy"), 3, u(u"क😀…")},
        {"in the middle of the words too", u(u"ab क😀xy"), 6, u(u"ab क😀…")},
        {"after a Thai letter too", u(u"ก😀😀x"), 3, u(u"ก😀…")},
        // Qt's finder parts more than surrogate pairs there.
        {"a joined emoji sequence stays whole", u(u"क👩‍💻xy"), 3, u(u"क👩‍💻…")},
        {"an emoji keeps its skin tone", u(u"क👍🏽xy"), 3, u(u"क👍🏽…")},
        {"a flag keeps both its letters", u(u"क🇷🇺xy"), 3, u(u"क🇷🇺…")},
        {"and the next flag is a character of its own", u(u"ก🇷🇺🇺🇸x"), 3, u(u"ก🇷🇺…")},
        {"an emoji keeps its variation selector", u(u"क❤️xy"), 3, u(u"क❤️…")},
        {"a keycap stays whole", u(u"क1️⃣xy"), 3, u(u"क1️⃣…")},
        {"a letter keeps its accent", u(u"क\u0301xy"), 2, u(u"क\u0301…")},
        {"a Thai letter's joined sequence too", u(u"ก👩‍👩‍👧xy"), 3, u(u"ก👩‍👩‍👧…")},
        // Shapes Qt's finder parts whatever comes before them.
        {"Thai SARA AM stays with its letter", u(u"abกำcd"), 4, u(u"abกำ…")},
        {"Lao SARA AM too", u(u"abກຳcd"), 4, u(u"abກຳ…")},
        {"a prepended mark stays with its base", u(u"ab؀١cd"), 4, u(u"ab؀١…")},
        {"a half-width voiced mark stays", u(u"abｶﾞcd"), 4, u(u"abｶﾞ…")},
        {"Hangul jamo stay one syllable", u(u"ab각cd"), 4, u(u"ab각…")},
        {"no mark, space and mark before the ellipsis", u(u"Not found. . Try again"), 14, u(u"Not found…")},
    };
    for (const Case& c : cases) EXPECT_EQ(OutsideWords::brief(c.in, c.most), c.want) << c.name;

    // Whatever the script before it and wherever the cut falls, no half of
    // a surrogate pair is left.
    for (const QString letter : {u(u"क"), u(u"ਕ"), u(u"க"), u(u"ก"), u(u"a")}) {
        // Each round is three characters but four units, so twenty make 80 units. The limit below
        // runs up to that length in units, well past the 60 characters, and so covers cuts at
        // every place as well as words left whole.
        const QString words = (letter + u(u"😀 ")).repeated(20);
        for (qsizetype most = 1; most < words.size(); ++most) {
            const QString cut = OutsideWords::brief(words, most);
            bool lone = false;
            for (qsizetype i = 0; i < cut.size(); ++i) {
                // A high half directly followed by a low one is a whole pair, and the extra step
                // skips its second half. A surrogate met in any other way has lost its partner.
                const bool pairStart =
                    cut.at(i).isHighSurrogate() && i + 1 < cut.size() && cut.at(i + 1).isLowSurrogate();
                if (pairStart)
                    ++i;
                else if (cut.at(i).isSurrogate())
                    lone = true;
            }
            EXPECT_FALSE(lone) << letter.toStdString() << " " << most;
        }
    }

    // Nor is a sequence, a flag, a skin tone or an accent parted from what
    // it belongs to: every cut ends where a whole character does.
    const QString pieces[] = {u(u"👩‍💻"), u(u"👍🏽"), u(u"🇷🇺"), u(u"🇺🇸"), u(u"❤️"), u(u"1️⃣"), u(u"e\u0301"),
                              u(u"\u0915\u0301")};
    // The first two letters bring in the scripts where Qt's finder errs; the plain "a" is there
    // for comparison.
    for (const QString letter : {u(u"क"), u(u"ก"), u(u"a")}) {
        QString words;
        // Offsets in UTF-16 units where a whole character ends, with 0 for a cut that keeps
        // nothing. They are noted while the text is built, so the check does not rely on a
        // boundary finder.
        QList<qsizetype> ends{0};
        for (int round = 0; round < 3; ++round)
            for (const QString& piece : pieces)
                for (const QString& part : {letter, piece, u(u" ")}) {
                    words += part;
                    ends << words.size();
                }
        // Again units serve as the upper bound of a limit in characters, so small and generous
        // limits are both tried.
        for (qsizetype most = 1; most < words.size(); ++most) {
            QString cut = OutsideWords::brief(words, most);
            // The words hold no ellipsis of their own, so one at the end was added by the cut and
            // is not part of the kept text.
            if (cut.endsWith(QChar(0x2026))) cut.chop(1);
            // Two conditions are needed: the kept text must be an unchanged beginning of the
            // words, and its length must be one of the noted ends. A space trimmed before the
            // ellipsis does no harm, since the piece before it ends at a noted offset too.
            EXPECT_TRUE(words.startsWith(cut) && ends.contains(cut.size()))
                << letter.toStdString() << " " << most << ": " << cut.toStdString();
        }
    }
}

// Words the program's own sentence follows close theirs with one mark.
TEST(OutsideWords, BriefSentenceEndsInOneMark) {
    struct Case {
        const char* name;
        QString in;
        qsizetype most;
        QString want;
    };
    // A stop, question mark, exclamation mark or ellipsis of their own closes the words; an open
    // mark such as a colon gives way to a full stop. When the words are cut, the ellipsis is the
    // mark, and what stood before it goes: "Must be the owner. Ask them" with 19 keeps 18
    // characters, the last a stop, which is dropped. Marks such as U+0603 attach to the character
    // after them, so they go along with the stop or space they were joined to. Words made of marks
    // alone come back empty, not as a lone full stop.
    const Case cases[] = {
        {"a full stop is added", u(u"Not Found"), 20, u(u"Not Found.")},
        {"the cut's ellipsis is the mark", u(u"abcdef"), 4, u(u"abc…")},
        {"words that end their sentence keep their mark", u(u"Must have admin rights."), 40,
         u(u"Must have admin rights.")},
        {"or a question", u(u"Why?"), 10, u(u"Why?")},
        {"or an ellipsis of their own", u(u"Wait…"), 10, u(u"Wait…")},
        {"a mark cleaned away does not count", u(u"Done.\u202E"), 10, u(u"Done.")},
        // The cut's ellipsis and a stop of theirs are never both.
        {"a cut right after their full stop", u(u"Must be the owner. Ask them"), 19, u(u"Must be the owner…")},
        {"or right after their colon", u(u"Bad credentials: token expired"), 17, u(u"Bad credentials…")},
        {"a colon they end on closes as a full stop", u(u"Bad credentials:"), 40, u(u"Bad credentials.")},
        {"with a space before it too", u(u"Bad credentials :"), 40, u(u"Bad credentials.")},
        {"a stop then a colon is one stop", u(u"Not Found.:"), 40, u(u"Not Found.")},
        {"a stop, a space and a stop too", u(u"Not found. ."), 40, u(u"Not found.")},
        {"marks that close stay as they are", u(u"Really?!"), 40, u(u"Really?!")},
        {"a question among open marks closes", u(u"Really? :"), 40, u(u"Really?")},
        {"a mark written before a stop goes with it", u(u"Код \u0603:"), 40, u(u"Код.")},
        {"and before a closing one", u(u"Код \u0600?"), 40, u(u"Код?")},
        {"of another script, before a space", u(u"ഒരു \u0D4E "), 40, u(u"ഒരു.")},
        {"one cut before its stop", u(u"Код \U000110BD. Дальше"), 6, u(u"Код…")},
        {"nothing stays nothing", u(u"\u202E"), 10, QString()},
        {"and marks alone are nothing", u(u":"), 10, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(OutsideWords::briefSentence(c.in, c.most), c.want) << c.name;
}
