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

}  // namespace
