// A code block's copy button in a real transcript: its frame follows its
// label when "Копировать" turns into the wider "Скопировано".
#include <QClipboard>
#include <QTest>

#include "chat/feedback_button.h"
#include "chat/message_row.h"
#include "chat/transcript.h"
#include "shell/shell_fixture.h"

using namespace tavlen;

// Clicks the copy button of a code block in a real transcript and checks the clipboard text and
// the button's frame before and after its label changes. The button is drawn inside the row, so
// the click goes to the transcript's viewport.
class CodeCopyTest : public ShellFixture {};

TEST_F(CodeCopyTest, FrameGrowsWithTheAcknowledgedLabel) {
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
    // A copy of the rectangle, because the click changes the button's own.
    const QRectF before = copy->rect;
    EXPECT_NEAR(before.width(), copy->width(), 0.5);
    // Turns a point in the row into a viewport point: the column's left edge is added across, and
    // the row's top less the scroll offset down.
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
