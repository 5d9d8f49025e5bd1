// Long block texts are laid out in pieces; the lines must come out exactly
// as one layout of the whole text would give them.
#include <gtest/gtest.h>

#include <QTextLayout>

#include "design/md_text_flow.h"
#include "design/fonts.h"

using namespace tavlen;

namespace {

struct Line {
    int start;
    int length;
    bool operator==(const Line&) const = default;
};

std::vector<Line> wholeLayout(const QString& text, const QFont& font, qreal width) {
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    std::vector<Line> lines;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        lines.push_back({l.textStart(), l.textLength()});
    }
    layout.endLayout();
    return lines;
}

TEST(MarkdownTextFlow, PiecesWrapLikeOneLayout) {
    Fonts::registerAll();
    const QFont font = Font::inter(16);
    QString words;
    for (int i = 0; words.size() < 9000; ++i)
        words += QStringLiteral("слово%1 word ").arg(i % 97) + (i % 41 == 0 ? "\n" : "");
    const QString single(9000, QLatin1Char('x'));
    for (const QString& text : {words, single}) {
        MdTextFlow flow;
        const qreal h = flow.layout(text, font, {}, 420, 7.2);
        const std::vector<Line> want = wholeLayout(text, font, 420);
        // Walk the flow's lines through cursor positions: every line start
        // of the whole layout is found at the same vertical step.
        EXPECT_GT(flow.relaidPieces(), 1);
        const qreal lineHeight = (h + 7.2) / qreal(want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            const qreal y = i * lineHeight + 2;
            EXPECT_EQ(flow.cursorAt(QPointF(0, y)), want[i].start) << "line " << i;
        }
        // Unchanged text lays out nothing again; a longer one only its end.
        flow.layout(text, font, {}, 420, 7.2);
        EXPECT_EQ(flow.relaidPieces(), 0);
        flow.layout(text + " tail", font, {}, 420, 7.2);
        EXPECT_EQ(flow.relaidPieces(), 1);
    }
}

// A long text of lines, deferred: only what is asked for is laid out, and
// once everything is, its lines fall exactly where one layout puts them.
TEST(MarkdownTextFlow, DeferredTextLaysOutWhatIsAskedFor) {
    Fonts::registerAll();
    const QFont font = Font::inter(16);
    QString log;
    for (int i = 0; log.size() <= MdTextFlow::kDeferChars + 5000; ++i)
        log += QStringLiteral("2025-03-01 10:00:%1 INFO запрос /api/items?page=%2 занял %3 мс%4\n")
                   .arg(i % 60)
                   .arg(i)
                   .arg(i % 17)
                   .arg(i % 9 == 0 ? QStringLiteral(" и ещё длинный хвост строки, который переносится на вторую") : QString());
    for (const QString& text : {log, log.chopped(1)}) {
        MdTextFlow whole;
        const qreal h = whole.layout(text, font, {}, 420, 7.2);
        MdTextFlow flow;
        flow.setDeferred(true);
        flow.layout(text, font, {}, 420, 7.2);
        ASSERT_GT(flow.waiting(), 40u);
        EXPECT_EQ(flow.relaidPieces(), 0) << "nothing is shaped until asked for";
        EXPECT_GT(flow.height(), h * 0.5);
        EXPECT_LT(flow.height(), h * 2);
        EXPECT_EQ(flow.offsetAt(QPointF(10, 5)), -1) << "a waiting piece answers no pointer";

        const qreal mid = flow.height() / 2;
        const size_t before = flow.waiting();
        flow.layoutRange(mid, mid + 600, 0);
        EXPECT_LT(flow.waiting(), before);
        EXPECT_GT(flow.waiting(), 0u);

        flow.layoutRange(-1e9, 1e9, 0);
        EXPECT_EQ(flow.waiting(), 0u);
        // Lines are placed in 1/64 points within a layout: pieces cut at
        // other places round apart by less than a point over the whole.
        EXPECT_NEAR(flow.height(), h, 2);
        EXPECT_EQ(flow.cursorAt(QPointF(100, 5)), whole.cursorAt(QPointF(100, 5)));
        EXPECT_EQ(flow.cursorAt(QPointF(100, h - 5)), whole.cursorAt(QPointF(100, h - 5)));
        for (const qreal y : {h / 3, h / 2 + 11})
            EXPECT_NEAR(flow.cursorAt(QPointF(100, y)), whole.cursorAt(QPointF(100, y)), 120) << "within a line, " << y;
        // The same text at the same width keeps what was laid out.
        flow.layout(text, font, {}, 420, 7.2);
        EXPECT_EQ(flow.waiting(), 0u);
    }
    // A line too long to split is laid out the usual way.
    MdTextFlow single;
    single.setDeferred(true);
    single.layout(QString(MdTextFlow::kDeferChars + 10, QLatin1Char('x')), font, {}, 420, 7.2);
    EXPECT_EQ(single.waiting(), 0u);
}

}  // namespace
