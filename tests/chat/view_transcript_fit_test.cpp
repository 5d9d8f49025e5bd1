// A real transcript: a code block's copy button whose frame follows its
// label, and the column that the scroll bar never moves.
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "chat/feedback_button.h"
#include "chat/message_row.h"
#include "chat/transcript.h"
#include "shell/shell_fixture.h"

using namespace tavlen;

// Shows a Transcript on its own and checks geometry that must hold while its contents change. One
// test clicks a code block's copy button and compares the frame before and after the label
// changes. The other grows a chat that fits into one that scrolls and compares the column's left
// edge and width.
class TranscriptFitTest : public ShellFixture {};

TEST_F(TranscriptFitTest, FrameGrowsWithTheAcknowledgedLabel) {
    Message q;
    q.id = "u1";
    q.role = Message::Role::user;
    q.text = "Код?";
    Message a;
    a.id = "a1";
    a.role = Message::Role::assistant;
    a.text = "Вот:\n\n```js\nlet a = 1;\n```";
    store->setMessages({q, a});
    Transcript t(*store);
    t.resize(900, 700);
    t.show();
    settle();
    t.settle();
    MessageRow* row = t.row("a1");
    ASSERT_TRUE(row);
    ASSERT_EQ(row->codeButtons().size(), 1u);
    const CopyLabelButton* copy = row->codeButtons()[0];
    const QRectF before = copy->rect;
    EXPECT_NEAR(before.width(), copy->width(), 0.5);
    // The button's rect is relative to its row, while the mouse needs a viewport point: add the
    // column's left edge, and the row's top less the scroll offset.
    const QPoint at = (before.center() + QPointF(t.columnLeft(), t.rowTop("a1") - t.scrollTop())).toPoint();
    QTest::mouseMove(t.viewport(), at);
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, at);
    settle();
    ASSERT_TRUE(copy->acknowledged());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "let a = 1;");
    EXPECT_NEAR(copy->rect.width(), copy->width(), 0.5) << "the frame holds \"Скопировано\" whole";
    EXPECT_GT(copy->rect.width(), before.width());
    EXPECT_EQ(copy->rect.right(), before.right()) << "it grows from its trailing edge";
}

// The message column stays where it is when the scroll bar comes.
TEST_F(TranscriptFitTest, ColumnKeepsItsPlaceWhenTheScrollBarAppears) {
    QList<Message> list;
    auto add = [&list](int i) {
        Message q;
        q.id = QString("u%1").arg(i);
        q.role = Message::Role::user;
        q.text = QString("Вопрос %1").arg(i);
        Message a;
        a.id = QString("a%1").arg(i);
        a.role = Message::Role::assistant;
        a.text = QString("Ответ %1, довольно длинный, чтобы занять строку-другую.").arg(i);
        list << q << a;
    };
    add(0);
    store->setMessages(list);
    Transcript t(*store);
    t.resize(1000, 600);
    t.show();
    settle();
    t.settle();
    ASSERT_FALSE(t.verticalScrollBar()->isVisible());
    const qreal left = t.columnLeft(), width = t.columnWidth();
    // The first pair stays in the list, so 29 more make 60 messages, enough to overflow the 600
    // high view.
    for (int i = 1; i < 30; ++i) add(i);
    store->setMessages(list);
    settle();
    t.settle();
    ASSERT_TRUE(t.verticalScrollBar()->isVisible());
    EXPECT_EQ(t.columnLeft(), left);
    EXPECT_EQ(t.columnWidth(), width);
    // The full widget width counts, not the viewport left beside the bar. Half pixels round down:
    // a column 767 wide in 1000 would start at 116, not 116.5.
    EXPECT_EQ(t.columnLeft(), std::floor((t.width() - width) / 2)) << "centred on the full width";
}
