// The streaming reveal's pace, driven tick by tick (no clocks involved).
#include <gtest/gtest.h>

#include "chat/md_chars.h"
#include "chat/reveal.h"
#include "markdown_test_print.h"

using namespace tavlen;

namespace {

// Ticks a reveal of a text that is complete from the start until it has
// caught up; returns the values of `shown` after each tick.
std::vector<qint64> ticksToCatchUp(const QString& text) {
    RevealState r;
    r.begin(false);
    std::vector<qint64> seen;
    while (r.shown() < r.count(text)) {
        EXPECT_TRUE(r.tick(text, false));
        seen.push_back(r.shown());
        if (seen.size() > 100000) break;
    }
    return seen;
}

TEST(RevealPace, ATenthOfTheLagPerTick) {
    struct Case {
        qsizetype length;
        size_t ticks;
    } cases[] = {{5, 5}, {100, 36}, {1000, 59}, {10000, 81}, {0, 0}, {1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ticksToCatchUp(QString(c.length, QLatin1Char('a'))).size(), c.ticks) << c.length;

    const std::vector<qint64> hundred = ticksToCatchUp(QString(100, QLatin1Char('a')));
    const std::vector<qint64> start(hundred.begin(), hundred.begin() + 6);
    EXPECT_EQ(start, (std::vector<qint64>{10, 19, 27, 34, 40, 46}));
}

TEST(RevealPace, StepSizes) {
    EXPECT_EQ(RevealState::step(0, 19), 1);
    EXPECT_EQ(RevealState::step(0, 1), 1);
    EXPECT_EQ(RevealState::step(0, 20), 2);
    EXPECT_EQ(RevealState::step(0, 29), 2);
    EXPECT_EQ(RevealState::step(0, 30), 3);
    EXPECT_EQ(RevealState::step(5, 1005), 100);
}

// A frame takes a tenth of the lag for each tick it catches up, but however
// far the reveal trails it shows no more than its bound; the answer is
// still shown whole in the end.
TEST(RevealPace, AFrameRevealsATenthPerTickUpToItsBound) {
    constexpr qint64 bound = RevealState::kFrameChars;
    struct Case {
        qsizetype length;
        int ticks;
        qint64 shown;
    } cases[] = {
        {1000, 1, 100},          {1000, 3, 271},          {100'000, 3, 27'100},
        {1'000'000, 1, bound},   {200'000, 3, bound},     {2'000'000, 3, bound},
    };
    for (const Case& c : cases) {
        const QString text(c.length, QLatin1Char('a'));
        RevealState r;
        r.begin(false);
        EXPECT_TRUE(r.frame(text, false, c.ticks));
        EXPECT_EQ(r.shown(), c.shown) << c.length << " in " << c.ticks << " ticks";
    }

    // A flood that has ended: bounded frames, then the tenths, then all.
    QString text = QString(1'000'000, QLatin1Char('a')) + QStringLiteral("👍🏽 конец");
    const qint64 count = MdChars::count(text);
    RevealState r;
    r.begin(false);
    r.frame(text, false, 3);
    r.begin(true);
    int frames = 0, bounded = 0;
    for (qint64 before = r.shown(); !r.finished() && frames < 1000; before = r.shown(), ++frames) {
        r.frame(text, true, 3);
        if (r.shown() == RevealState::kRevealAll) break;
        EXPECT_LE(r.shown() - before, bound);
        bounded += r.shown() - before == bound;
        ASSERT_LE(r.shown(), count);
    }
    EXPECT_GT(bounded, 20);
    EXPECT_LT(frames, 100);
    EXPECT_EQ(r.shown(), RevealState::kRevealAll);
    EXPECT_EQ(r.prefix(text), text);
    EXPECT_FALSE(r.caretVisible(text, true));
}

TEST(RevealPace, StreamingFollowsTheGrowingTextAndFinishes) {
    RevealState r;
    r.begin(false);
    QString text;
    EXPECT_FALSE(r.tick(text, false));
    EXPECT_TRUE(r.caretVisible(text, false)) << "the caret shows alone while nothing has arrived";
    EXPECT_EQ(r.prefix(text), QString());

    text = QStringLiteral("Привет");
    EXPECT_TRUE(r.tick(text, false));
    EXPECT_EQ(r.prefix(text), QStringLiteral("П"));
    for (int i = 0; i < 5; ++i) r.tick(text, false);
    EXPECT_EQ(r.prefix(text), text);
    EXPECT_FALSE(r.tick(text, false)) << "caught up while streaming: idle";
    EXPECT_TRUE(r.caretVisible(text, false));

    text += QStringLiteral(", мир");
    EXPECT_TRUE(r.tick(text, false));
    EXPECT_EQ(r.prefix(text), QStringLiteral("Привет,"));

    // The stream ends: the reveal goes on at the same pace, then shows all.
    r.begin(true);
    EXPECT_EQ(r.shown(), 7);
    while (!r.finished()) r.tick(text, true);
    EXPECT_EQ(r.shown(), RevealState::kRevealAll);
    EXPECT_EQ(r.prefix(text), text);
    EXPECT_FALSE(r.caretVisible(text, true));
}

TEST(RevealPace, DoneMessageShowsWholeAtOnce) {
    RevealState r;  // first seen when already done (an opened chat)
    r.begin(true);
    const QString text(5000, QLatin1Char('x'));
    EXPECT_EQ(r.prefix(text), text);
    EXPECT_FALSE(r.caretVisible(text, true));
    EXPECT_FALSE(r.tick(text, true));
    EXPECT_TRUE(r.finished());

    RevealState empty;
    empty.begin(true);
    EXPECT_FALSE(empty.caretVisible(QString(), true));
}

TEST(RevealPace, ShorterTextShowsWholeAndResumesPastShown) {
    RevealState r;
    r.begin(false);
    const QString longer(50, QLatin1Char('a'));
    for (int i = 0; i < 10; ++i) r.tick(longer, false);
    const qint64 shown = r.shown();
    ASSERT_GT(shown, 10);
    const QString replaced(5, QLatin1Char('b'));
    EXPECT_EQ(r.prefix(replaced), replaced);
    EXPECT_FALSE(r.tick(replaced, false));
    EXPECT_EQ(r.shown(), shown);
    const QString grown = replaced + QString(shown, QLatin1Char('c'));
    EXPECT_TRUE(r.tick(grown, false));
    EXPECT_EQ(r.prefix(grown), grown.first(shown + 1));
}

// Characters are what the user sees: emoji sequences, flags, accents and
// Cyrillic letters each count once and are never cut.
TEST(RevealPace, CountsUserPerceivedCharacters) {
    const QString family = QStringLiteral("👨‍👩‍👧");
    const QString flag = QStringLiteral("🇷🇺");
    const QString accented = QStringLiteral("e\u0301");
    const QString thumbs = QStringLiteral("👍🏽");
    const QString text = family + flag + accented + thumbs + QStringLiteral("ж");
    RevealState r;
    r.begin(false);
    EXPECT_EQ(r.count(text), 5);
    const QString expected[] = {family, family + flag, family + flag + accented, family + flag + accented + thumbs,
                                text};
    for (const QString& want : expected) {
        r.tick(text, false);
        EXPECT_EQ(r.prefix(text), want);
    }
}

// An accent that arrives in the next piece joins the letter already shown.
TEST(RevealPace, APieceMayExtendTheLastCharacter) {
    RevealState r;
    r.begin(false);
    QString text = QStringLiteral("ae");
    r.tick(text, false);
    r.tick(text, false);
    EXPECT_EQ(r.count(text), 2);
    text += QChar(0x301);
    EXPECT_EQ(r.count(text), 2);
    EXPECT_EQ(r.prefix(text), text);
    text += QStringLiteral("b");
    EXPECT_EQ(r.count(text), 3);
}

TEST(RevealPace, CrLfIsOneLineFeed) {
    RevealState r;
    r.begin(false);
    const QString text = QStringLiteral("a\r\nb\rc");
    EXPECT_EQ(r.count(text), 5);
    for (int i = 0; i < 5; ++i) r.tick(text, false);
    EXPECT_EQ(r.prefix(text), QStringLiteral("a\nb\nc"));
}

TEST(RevealPace, StatesLiveByMessageIdOutsideTheRow) {
    Reveals reveals;
    RevealState& a = reveals.state("a");
    a.begin(false);
    const QString text(40, QLatin1Char('z'));
    a.tick(text, false);
    a.tick(text, false);
    // A rebuilt row asks again and finds its place kept.
    EXPECT_EQ(reveals.state("a").shown(), 7);
    reveals.state("a").begin(false);
    EXPECT_EQ(reveals.state("a").shown(), 7) << "begin again does not restart the typing";
    EXPECT_EQ(reveals.state("b").shown(), RevealState::kRevealAll);
    reveals.keepOnly(QStringList{"b"});
    EXPECT_FALSE(reveals.contains("a"));
    EXPECT_TRUE(reveals.contains("b"));
}

}  // namespace

// A streaming message is compared with what was counted near its end only:
// grown it is counted on, and shorter or changed there it is counted again.
TEST(RevealPace, AStreamingTextIsCheckedNearItsEnd) {
    const QString start = QStringLiteral("слово ").repeated(10000);
    const struct {
        const char* what;
        QString next;
        qint64 count;
    } kCases[] = {
        {"grown", start + QStringLiteral("e\u0301b"), 60002},
        {"shorter", start.first(600), 600},
        {"a character joined near the end", QString(start).replace(59990, 1, QStringLiteral("\r\n")), 60000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        RevealState r;
        r.begin(false);
        QString text = start;
        r.tick(text, false);
        EXPECT_EQ(r.count(c.next), c.count);
        r.setShownForTests(c.count);
        EXPECT_EQ(r.prefix(c.next), QString(c.next).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}
