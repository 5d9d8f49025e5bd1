// A text that grows while others read it, and parts that share a text's
// characters: what a reader took stays what it was, nothing is copied while
// the text fits its buffer, and a change to a part copies the part alone.
#include <gtest/gtest.h>

#include <QThreadPool>

#include "service/shared_text.h"

using namespace tavlen;

namespace {

// Whether `part` points into the characters of `whole`.
bool inside(const QString& part, const QString& whole) {
    return part.constData() >= whole.constData() && part.constData() + part.size() <= whole.constData() + whole.size();
}

TEST(GrowingText, ReadersKeepWhatTheyTookWhileItGrowsPastEveryBuffer) {
    GrowingText text;
    QString want;
    std::vector<std::pair<QString, QString>> taken;  // what a reader holds, what it held then
    const QString piece = QStringLiteral("слово, word; ");
    // Far past the length from which the next buffer is made aside, in
    // pieces of one length and of many.
    for (int i = 0; want.size() < 4 * GrowingText::kAside; ++i) {
        const QString add = piece.repeated(1 + i % 97);
        text.append(add);
        want += add;
        if (i % 50 == 0) taken.emplace_back(text.text(), want);
        ASSERT_EQ(text.size(), want.size());
    }
    EXPECT_EQ(text.text(), want);
    for (const auto& [held, then] : taken) ASSERT_EQ(held, then);
    EXPECT_EQ(text.take(), want);
    EXPECT_TRUE(text.isEmpty());
    QThreadPool::globalInstance()->waitForDone();
}

TEST(GrowingText, APieceIsWrittenAfterWhatReadersHoldWithoutACopy) {
    GrowingText text(QStringLiteral("начало "));
    for (int i = 0; i < 20; ++i) text.append(QStringLiteral("ещё "));
    const QString shown = text.text();
    // A small piece fits the room left: the text shown and the text now
    // are one buffer.
    text.append(QStringLiteral("x"));
    EXPECT_EQ(text.text().constData(), shown.constData());
    EXPECT_EQ(shown.size() + 1, text.size());
    EXPECT_FALSE(shown.endsWith(QLatin1Char('x')));
    // A reader's change is its own.
    QString changed = shown;
    changed.append(QStringLiteral("!"));
    EXPECT_NE(changed.constData(), shown.constData());
    EXPECT_TRUE(text.text().endsWith(QStringLiteral("ещё x")));
    text.append(QStringLiteral("y"));
    EXPECT_EQ(changed, shown + QStringLiteral("!"));
    // What is taken is the whole text, and the writer lets go of it.
    const QString mine = text.take();
    EXPECT_TRUE(mine.endsWith(QStringLiteral("xy")));
    EXPECT_EQ(mine.constData(), shown.constData());
    EXPECT_TRUE(text.text().isEmpty());
}

TEST(SharedText, APartSharesTheTextAndACopyComesOnlyWithAChange) {
    const QString whole = QStringLiteral("Первая строка\nвторая строка\nтретья");
    const struct {
        qsizetype from;
        qsizetype n;
    } kParts[] = {{0, 5}, {14, 13}, {whole.size() - 6, 6}, {0, whole.size()}, {7, 0}};
    for (const auto& c : kParts) {
        QString part = SharedText::part(whole, c.from, c.n);
        EXPECT_EQ(part, whole.sliced(c.from, c.n));
        EXPECT_FALSE(part.isNull());
        if (c.n > 0) EXPECT_TRUE(inside(part, whole));
        part.append(QStringLiteral("+"));
        part[0] = QLatin1Char('#');
        EXPECT_EQ(whole, QStringLiteral("Первая строка\nвторая строка\nтретья")) << "the whole stays as it was";
    }
    // A part of a view of the text's own characters.
    const QStringView line = QStringView(whole).sliced(14, 13);
    EXPECT_EQ(SharedText::part(whole, line), QStringLiteral("вторая строка"));
    EXPECT_TRUE(inside(SharedText::part(whole, line), whole));
    EXPECT_TRUE(SharedText::part(QString(), 0, 0).isNull());
}

}  // namespace
