// What a screen reader reads of the transcript's messages: objects that stay
// theirs while the reader scrolls, and the message as text. (What it is told
// when the conversation changes is checked over the real accessibility bus
// by atspi_tree_test.py: Qt hands such events only to a running bridge.)
#include <QAccessible>
#include <QApplication>
#include <memory>

#include "chat/transcript.h"
#include "shell/shell_fixture.h"
#include "state/store.h"

using namespace tavlen;

namespace {

Message said(const QString& id, Message::Role role, const QString& text) {
    Message m;
    m.id = id;
    m.role = role;
    m.text = text;
    return m;
}

}  // namespace

class TranscriptReader : public ShellFixture {
protected:
    void TearDown() override {
        view_.reset();
        ShellFixture::TearDown();
    }
    Transcript& open(const QList<Message>& messages) {
        store->setMessages(messages);
        view_ = std::make_unique<Transcript>(*store);
        view_->resize(900, 700);
        view_->show();
        settle();
        return *view_;
    }
    void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        if (view_) view_->settle();
    }
    std::unique_ptr<Transcript> view_;
};

// The objects a reader holds for the messages stay the same while it scrolls
// through a long chat and meets hundreds of small buttons on the way (those
// are let go as they leave; the messages are not).
TEST_F(TranscriptReader, MessagesKeepTheirObjectsThroughALongScroll) {
    QList<Message> chat;
    for (int i = 0; i < 160; ++i) {
        chat << said(QStringLiteral("u%1").arg(i), Message::Role::user, QStringLiteral("Вопрос %1").arg(i));
        chat << said(QStringLiteral("a%1").arg(i), Message::Role::assistant,
                     QStringLiteral("Ответ %1\n\n```\nx = %1\n```").arg(i));
    }
    Transcript& t = open(chat);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(t.viewport());
    ASSERT_TRUE(list);
    QAccessibleInterface* first = list->child(0);
    QAccessibleInterface* last = list->child(int(chat.size()) - 1);
    ASSERT_TRUE(first && last);
    const QAccessible::Id firstId = QAccessible::uniqueId(first);
    int buttonsSeen = 0;
    for (qreal top = 0; top < t.contentHeight(); top += t.viewport()->height() / 2.0) {
        t.setScrollTop(top);
        settle();
        for (int i = int(chat.size()), n = list->childCount(); i < n; ++i, ++buttonsSeen) ASSERT_TRUE(list->child(i));
    }
    ASSERT_GT(buttonsSeen, 300) << "enough buttons to make the list let some go";
    EXPECT_EQ(QAccessible::accessibleInterface(firstId), first);
    EXPECT_EQ(list->child(0), first);
    EXPECT_EQ(list->child(int(chat.size()) - 1), last);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Вопрос 0"));
    EXPECT_EQ(list->indexOfChild(last), int(chat.size()) - 1);
}

// A message reads as text too (a reader's review and braille use it): the
// same plain text as its name, read in pieces as asked.
TEST_F(TranscriptReader, MessageReadsAsText) {
    Transcript& t = open({said("u1", Message::Role::user, "Вопрос"),
                          said("a1", Message::Role::assistant, "Первая строка\n\n- пункт `код`\n\n```\nx = 1\n```")});
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(t.viewport())->child(1);
    ASSERT_TRUE(item);
    QAccessibleTextInterface* text = item->textInterface();
    ASSERT_TRUE(text);
    const QString whole = item->text(QAccessible::Name);
    EXPECT_EQ(whole, QStringLiteral("Первая строка\n• пункт код\nx = 1"));
    EXPECT_EQ(text->characterCount(), whole.size());
    EXPECT_EQ(text->text(0, -1), whole);
    EXPECT_EQ(text->text(0, 5), QStringLiteral("Перва"));
    EXPECT_EQ(text->text(14, 999), QStringLiteral("• пункт код\nx = 1"));
    EXPECT_EQ(text->text(-3, 2), QStringLiteral("Пе"));
    int start = -1, end = -1;
    EXPECT_EQ(text->textAtOffset(16, QAccessible::LineBoundary, &start, &end).trimmed(), QStringLiteral("• пункт код"));
    EXPECT_EQ(text->selectionCount(), 0);
}
