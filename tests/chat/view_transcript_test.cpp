// The transcript: scroll following, the jump button, lazy layout of long
// chats with stable anchoring, the reveal across rebuilt rows, and pictures
// of whole conversations in both themes at two widths.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTest>
#include <memory>

#include "engine/chat_session.h"
#include "agent/tool_steps_view.h"
#include "engine/demo_data.h"
#include "engine/library.h"
#include "service/paths.h"
#include "chat/feedback_button.h"
#include "chat/markdown_document.h"
#include "chat/row_delegate.h"
#include "chat/message_row.h"
#include "chat/reveal.h"
#include "chat/transcript.h"
#include "design/md_text_flow.h"
#include "shell/shell_fixture.h"
#include "design/anim.h"
#include "design/breakpoints.h"
#include "design/btn.h"
#include "design/fonts.h"
#include "design/theme.h"
#include "service/api.h"
#include "state/store.h"
#include "support/motion_wish.h"
#include "support/real_input.h"
#include "support/service_double.h"
#include "support/painted_parts.h"
#include "support/window_shows.h"

using namespace tavlen;

namespace {

Message user(const QString& id, const QString& text) {
    Message m;
    m.id = id;
    m.role = Message::Role::user;
    m.text = text;
    return m;
}

Message answer(const QString& id, const QString& text, bool streaming = false) {
    Message m;
    m.id = id;
    m.role = Message::Role::assistant;
    m.text = text;
    m.streaming = streaming;
    m.model = QStringLiteral("claude-sonnet-5-5");
    return m;
}

ToolStep step(const QString& id, const QString& name, ToolStep::Status status, std::optional<QString> label,
              std::optional<QString> output = std::nullopt, std::optional<QString> diff = std::nullopt) {
    ToolStep s;
    s.id = id;
    s.name = name;
    s.status = status;
    s.label = std::move(label);
    s.output = std::move(output);
    s.diff = std::move(diff);
    return s;
}

QByteArray png(int w, int h, QColor colour) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    QPainter p(&img);
    p.setBrush(Qt::white);
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    p.end();
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// How many pixel rows of the transcript's view show anything but the
// background: text that is drawn.
int rowsWithInk(Transcript& t) {
    const QImage shot = t.viewport()->grab().toImage();
    const QRgb bg = shot.pixel(2, 2);
    int rows = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != bg) {
                ++rows;
                break;
            }
    return rows;
}

// A long answer of about `chars` characters, a fifth of them with code.
QString longAnswer(int i, int chars = 1500) {
    QString s = QStringLiteral("Ответ номер %1. ").arg(i);
    if (i % 5 == 0) s += QStringLiteral("Вот код:\n\n```cpp\nint main() {\n    return %1;\n}\n```\n\n").arg(i);
    while (s.size() < chars) s += QStringLiteral("Это предложение нужно, чтобы абзац был длинным и переносился. ");
    return s;
}

class TranscriptTest : public ShellFixture {
protected:
    void TearDown() override {
        view.reset();
        AnimClock::setManualTime(std::nullopt);
        AnimClock::setInstant(true);
        ShellFixture::TearDown();
    }

    Transcript& open(const QList<Message>& messages, QSize size = {900, 700}) {
        store->setMessages(messages);
        view = std::make_unique<Transcript>(*store);
        view->resize(size);
        view->show();
        settle();
        return *view;
    }
    void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        if (view) view->settle();
    }
    // Many short exchanges: a chat that scrolls.
    static QList<Message> chat(int pairs) {
        QList<Message> out;
        for (int i = 0; i < pairs; ++i) {
            out << user(QStringLiteral("u%1").arg(i), QStringLiteral("Вопрос %1").arg(i));
            out << answer(QStringLiteral("a%1").arg(i), longAnswer(i, 400));
        }
        return out;
    }
    // Scrolls to `up` above the end; rows laid out on the way may correct
    // the content's height, so it takes a few rounds to land exactly.
    static void scrollUp(Transcript& t, qreal up) {
        for (int i = 0; i < 4; ++i) t.setScrollTop(t.contentHeight() - t.viewport()->height() - up);
    }
    void appendToLast(const QString& more) {
        QList<Message> list = store->messages();
        list.last().text += more;
        store->setMessages(list);
        settle();
    }
    std::unique_ptr<Transcript> view;
};

// ---- Following ------------------------------------------------------------------

TEST_F(TranscriptTest, OpensAtTheEnd) {
    Transcript& t = open(chat(30));
    EXPECT_NEAR(t.distance(), 0, 0.5);
    EXPECT_FALSE(t.jumpShown());
    EXPECT_EQ(t.verticalScrollBar()->value(), t.verticalScrollBar()->maximum());
}

TEST_F(TranscriptTest, ShortChatHasNegativeDistanceAndNoButton) {
    Transcript& t = open({user("u1", "Привет"), answer("a1", "Здравствуйте!")});
    EXPECT_LT(t.distance(), 0);
    EXPECT_FALSE(t.jumpShown());
    appendToLast(" Чем помочь?");
    EXPECT_EQ(t.scrollTop(), 0) << "nothing to scroll";
    EXPECT_FALSE(t.jumpShown());
}

// Streamed text pulls the view down only within 240 of the end; tool steps
// within 400; a change of the count always.
TEST_F(TranscriptTest, FollowRulesByDistance) {
    struct Case {
        qreal up;  // how far the reader scrolled up
        bool textFollows;
        bool stepFollows;
        bool button;
    };
    const Case cases[] = {
        {0, true, true, false},   {239, true, true, false},  {240, false, true, false},  {300, false, true, true},
        {399, false, true, true}, {400, false, false, true}, {1000, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up);
        QList<Message> list = chat(30);
        list.last().streaming = true;
        Transcript& t = open(list);
        scrollUp(t, c.up);
        EXPECT_NEAR(t.distance(), c.up, 0.01);
        settle();
        EXPECT_EQ(t.jumpShown(), c.button);
        // More text of the last answer (several lines).
        const qreal top = t.scrollTop();
        appendToLast(QStringLiteral("\n\nЕщё абзац текста, который добавляет строки в ответ. ").repeated(6));
        if (c.textFollows)
            EXPECT_NEAR(t.distance(), 0, 0.5);
        else
            EXPECT_EQ(t.scrollTop(), top) << "the reader's place stays";
        // A tool step of the agent.
        scrollUp(t, c.up);
        QList<Message> withStep = store->messages();
        withStep.last().steps << step("s1", "read_file", ToolStep::Status::running, "src/main.cpp");
        const qreal before = t.scrollTop();
        store->setMessages(withStep);
        settle();
        if (c.stepFollows)
            EXPECT_NEAR(t.distance(), 0, 0.5);
        else
            EXPECT_EQ(t.scrollTop(), before);
        // A new message: always to the end.
        t.setScrollTop(0);
        QList<Message> more = store->messages();
        more << user("new", "Ещё вопрос");
        store->setMessages(more);
        settle();
        EXPECT_NEAR(t.distance(), 0, 0.5);
        view.reset();
    }
}

TEST_F(TranscriptTest, LastFlagMovesToTheNewRow) {
    Transcript& t = open({user("u1", "Вопрос"), answer("a1", "Ответ")});
    ASSERT_TRUE(t.row("a1"));
    EXPECT_TRUE(t.row("a1")->last());
    EXPECT_TRUE(t.row("a1")->button("Повторить"));
    QList<Message> more = store->messages();
    more << user("u2", "Ещё") << answer("a2", QString(), true);
    store->setMessages(more);
    settle();
    EXPECT_FALSE(t.row("a1")->last());
    EXPECT_FALSE(t.row("a1")->button("Повторить"));
    EXPECT_TRUE(t.row("a2")->last());
    store->setMessages({});
    settle();
    EXPECT_EQ(t.laidOutRows(), 0);
}

TEST_F(TranscriptTest, ScrollToEndIsAnimatedWithTheClock) {
    AnimClock::setInstant(false);
    AnimClock::setManualTime(100.0);
    Transcript& t = open(chat(30));
    t.setScrollTop(0);
    QList<Message> more = store->messages();
    more << user("new", "Ещё вопрос");
    store->setMessages(more);
    EXPECT_TRUE(t.scrolling());
    EXPECT_LT(t.scrollTop(), 1);
    AnimClock::advance(0.2);
    EXPECT_GT(t.scrollTop(), 0);
    EXPECT_GT(t.distance(), 0) << "half-way after 0.2 of 0.4 s";
    AnimClock::advance(0.25);
    EXPECT_FALSE(t.scrolling());
    EXPECT_NEAR(t.distance(), 0, 0.5);
}

// Every message rises into view once, the first time its row is on screen:
// the rows of an opened chat, rows scrolled to and rows added later alike.
TEST_F(TranscriptTest, EachRowAppearsOnceTheFirstTimeItIsShown) {
    AnimClock::setInstant(false);
    AnimClock::setManualTime(100.0);
    Transcript& t = open(chat(30));
    t.viewport()->repaint();
    ASSERT_TRUE(t.row("a29"));
    EXPECT_TRUE(t.row("a29")->appearing()) << "a row of the opened chat";
    AnimClock::advance(0.5);
    t.viewport()->repaint();
    EXPECT_FALSE(t.row("a29")->appearing()) << "played once, not again";
    t.setScrollTop(0);
    settle();
    t.viewport()->repaint();
    ASSERT_TRUE(t.row("u0"));
    EXPECT_TRUE(t.row("u0")->appearing()) << "a row scrolled to for the first time";
    AnimClock::advance(0.5);
    t.scrollToBottom(0);
    settle();
    t.viewport()->repaint();
    ASSERT_TRUE(t.row("a29"));
    EXPECT_FALSE(t.row("a29")->appearing()) << "a row seen before stays still";
    QList<Message> more = store->messages();
    more << user("new", "Ещё вопрос");
    store->setMessages(more);
    AnimClock::advance(0.5);  // the scroll to the new end lands
    t.scrollToBottom(0);
    settle();
    t.viewport()->repaint();
    ASSERT_TRUE(t.row("new"));
    EXPECT_TRUE(t.row("new")->appearing()) << "a message added while shown";
}

// A selection dragged past the bottom edge keeps scrolling the view, a step
// each frame, and stops when the button is let go.
TEST_F(TranscriptTest, DraggingASelectionPastTheEdgeScrolls) {
    AnimClock::setInstant(false);
    AnimClock::setManualTime(100.0);
    Transcript& t = open(chat(30));
    t.setScrollTop(0);
    const QPoint start = QPointF(t.columnLeft() + 20, t.rowTop("a0") - t.scrollTop() + 60).toPoint();
    QTest::mousePress(t.viewport(), Qt::LeftButton, {}, start);
    const QPoint below(start.x(), t.viewport()->height() + 60);
    QMouseEvent drag(QEvent::MouseMove, below, t.viewport()->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(t.viewport(), &drag);
    for (int i = 0; i < 10; ++i) AnimClock::advance(0.016);
    const qreal scrolled = t.scrollTop();
    EXPECT_GT(scrolled, 50);
    QTest::mouseRelease(t.viewport(), Qt::LeftButton, {}, below);
    AnimClock::advance(0.2);
    EXPECT_EQ(t.scrollTop(), scrolled);
}

TEST_F(TranscriptTest, JumpButtonBringsTheEndBack) {
    Transcript& t = open(chat(30));
    t.setScrollTop(0);
    settle();
    ASSERT_TRUE(t.jumpShown());
    auto* button = t.findChild<QWidget*>();
    QWidget* jump = nullptr;
    for (QWidget* w : t.findChildren<QWidget*>())
        if (w->accessibleName() == QStringLiteral("Вниз")) jump = w;
    ASSERT_TRUE(jump);
    (void)button;
    ASSERT_TRUE(jump->isVisible());
    const QPoint centre = jump->rect().center();
    QTest::mouseClick(jump, Qt::LeftButton, {}, centre);
    settle();
    EXPECT_NEAR(t.distance(), 0, 0.5);
    EXPECT_FALSE(t.jumpShown());
}

// ---- Long chats -------------------------------------------------------------------

TEST_F(TranscriptTest, OnlyRowsNearTheViewAreLaidOut) {
    QList<Message> list;
    for (int i = 0; i < 2500; ++i) {
        list << user(QStringLiteral("u%1").arg(i), QStringLiteral("Вопрос %1").arg(i));
        list << answer(QStringLiteral("a%1").arg(i), longAnswer(i));
    }
    Transcript& t = open(list);
    EXPECT_LT(t.laidOutRows(), 40) << "5,000 messages, a screen of rows";
    EXPECT_LT(t.layoutsDone(), 60);
    EXPECT_NEAR(t.distance(), 0, 0.5);
    t.setScrollTop(t.contentHeight() / 2);
    settle();
    EXPECT_LT(t.laidOutRows(), 80);
    t.setScrollTop(0);
    settle();
    EXPECT_LT(t.laidOutRows(), 120);
    EXPECT_LE(t.laidOutRows(), Transcript::kKeepRows);
    // Streaming into the last answer lays out only that row.
    t.scrollToBottom(0);
    settle();
    const int before = t.layoutsDone();
    QList<Message> next = store->messages();
    next.last().text += QStringLiteral(" Ещё.");
    store->setMessages(next);
    settle();
    EXPECT_LE(t.layoutsDone() - before, 2);
}

// Scrolling up through rows whose heights were only estimated: whatever is
// corrected above, the rows on screen move exactly by the scrolled amount.
TEST_F(TranscriptTest, CorrectedEstimatesDoNotMoveTheView) {
    QList<Message> list;
    for (int i = 0; i < 300; ++i) {
        list << user(QStringLiteral("u%1").arg(i), QStringLiteral("Вопрос %1").arg(i));
        list << answer(QStringLiteral("a%1").arg(i), longAnswer(i, 300 + (i * 137) % 2500));
    }
    Transcript& t = open(list, {700, 600});
    int corrected = 0;
    for (int k = 0; k < 60; ++k) {
        // The row at the middle of the view before the step.
        // The row at the middle of the view.
        QString id;
        for (const Message& m : store->messages())
            if (t.rowTop(m.id) <= t.scrollTop() + 300) id = m.id;
        ASSERT_FALSE(id.isEmpty());
        const qreal onScreen = t.rowTop(id) - t.scrollTop();
        const qreal heightBefore = t.contentHeight();
        t.setScrollTop(t.scrollTop() - 250);
        settle();
        if (t.contentHeight() != heightBefore) ++corrected;
        if (t.scrollTop() == 0) break;
        EXPECT_NEAR(t.rowTop(id) - t.scrollTop(), onScreen + 250, 0.01) << "step " << k;
    }
    EXPECT_GT(corrected, 0) << "the estimates were corrected on the way";
}

// One answer of a long imported session: only its part near the view is
// laid out and drawn, and scrolling up through it keeps what the reader
// sees in place while the estimates above are corrected.
TEST_F(TranscriptTest, ALongAnswerIsLaidOutNearTheView) {
    QString text;
    for (int i = 0; text.size() <= 3 * MarkdownDocument::kDeferChars; ++i)
        text += longAnswer(i, 300 + (i * 137) % 900) + QStringLiteral("\n\n");
    // The window that closes while the answer's first parse runs is
    // none the worse for it.
    open({user("u", QStringLiteral("Вопрос")), answer("a", text)}, {700, 600});
    view.reset();
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();

    Transcript& t = open({user("u", QStringLiteral("Вопрос")), answer("a", text)}, {700, 600});
    MessageRow* row = t.row("a");
    ASSERT_NE(row, nullptr);
    const MarkdownDocument* doc = row->document();
    ASSERT_NE(doc, nullptr);
    EXPECT_GT(row->height(), 1000) << "the text stands in with a height while it is parsed elsewhere";
    for (QDeadlineTimer limit(60000); doc->blockCount() == 0 && !limit.hasExpired();) {
        QThreadPool::globalInstance()->waitForDone(10);
        settle();
    }
    EXPECT_NEAR(t.distance(), 0, 0.5);
    const std::vector<MarkdownBlock> all = doc->blocks();
    const size_t blocks = all.size();
    ASSERT_GT(blocks, 300u);
    EXPECT_GT(doc->waiting(), blocks * 9 / 10) << "about a screen of blocks is laid out";

    // The text on screen is laid out and painted.
    auto laid = [&](size_t i) {
        const QRectF r = doc->blockRect(i);
        return all[i].kind == MarkdownBlock::Kind::para && doc->hit(r.center()).block == int(i);
    };
    auto screenTop = [&](size_t i) {
        return t.rowTop("a") + row->contentRect().top() + doc->blockRect(i).top() - t.scrollTop();
    };
    auto inkRows = [&] { return rowsWithInk(t); };
    EXPECT_GT(inkRows(), 150) << "the end of the answer is drawn";
    // A narrower or lower window keeps the reader at the end.
    for (const QSize size : {QSize(640, 600), QSize(520, 500), QSize(700, 600)}) {
        t.resize(size);
        settle();
        EXPECT_NEAR(t.distance(), 0, 0.5) << size.width() << "x" << size.height();
    }

    int corrected = 0;
    for (int k = 0; k < 40; ++k) {
        // A laid-out paragraph on screen keeps its place but for the step.
        size_t mark = blocks;
        for (size_t i = 0; i < blocks; ++i)
            if (screenTop(i) >= 0 && screenTop(i) < 600 && laid(i)) {
                mark = i;
                break;
            }
        ASSERT_LT(mark, blocks) << "step " << k;
        const qreal before = screenTop(mark);
        const size_t waiting = doc->waiting();
        t.setScrollTop(t.scrollTop() - 250);
        settle();
        if (doc->waiting() != waiting) ++corrected;
        EXPECT_NEAR(screenTop(mark), before + 250, 0.01) << "step " << k;
    }
    EXPECT_GT(corrected, 10) << "blocks were laid out on the way up";
    EXPECT_GT(inkRows(), 150) << "the middle of the answer is drawn";

    // The other theme draws the same place again, laid out anew.
    {
        const qreal before = screenTop(blocks / 2);
        const qreal scroll = t.scrollTop();
        setTheme("light");
        settle();
        EXPECT_EQ(t.scrollTop(), scroll);
        EXPECT_EQ(screenTop(blocks / 2), before);
        EXPECT_GT(inkRows(), 150) << "the light theme";
        setTheme("dark");
        settle();
    }

    // In the middle, a new width keeps the block at the top of the view.
    for (const int width : {520, 700}) {
        const size_t top = doc->blockAt(t.scrollTop() - t.rowTop("a") - row->contentRect().top());
        t.resize(width, 600);
        settle();
        EXPECT_EQ(doc->blockAt(t.scrollTop() - t.rowTop("a") - row->contentRect().top()), top) << width;
        EXPECT_GT(inkRows(), 150) << width;
    }

    t.setScrollTop(0);
    settle();
    t.setScrollTop(0);
    settle();
    EXPECT_TRUE(laid(0)) << "the start is laid out once scrolled to";
    EXPECT_GT(inkRows(), 150);
}

// A pasted text of hundreds of kilobytes in the user's bubble: only its part
// near the view is laid out, at the end and at the start alike.
TEST_F(TranscriptTest, ALongUserTextIsLaidOutNearTheView) {
    QString log;
    for (int i = 0; log.size() <= 3 * MdTextFlow::kDeferChars; ++i)
        log += QStringLiteral("2025-03-01 10:00:%1 INFO запрос /api/items?page=%2 занял %3 мс\n").arg(i % 60).arg(i).arg(i % 17);
    Transcript& t = open({user("u", log), answer("a", QStringLiteral("Готово."))}, {700, 600});
    EXPECT_NEAR(t.distance(), 0, 0.5);
    MessageRow* row = t.row("u");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->waitingLayout()) << "the text is laid out only near the view";
    auto inkRows = [&] { return rowsWithInk(t); };
    EXPECT_GT(inkRows(), 150);
    for (int i = 0; i < 3; ++i) {
        t.setScrollTop(0);
        settle();
    }
    EXPECT_EQ(t.scrollTop(), 0);
    EXPECT_GT(inkRows(), 150) << "the start of the text is drawn";
    EXPECT_TRUE(row->waitingLayout()) << "the middle still waits";
    // Selecting at the start works on the laid-out text.
    const QPointF start = row->bubbleRect().topLeft() + QPointF(30, 20);
    EXPECT_TRUE(row->startSelection(start));
    row->clearSelection();

    // In the middle, a new width keeps the line at the top of the view.
    for (int i = 0; i < 3; ++i) {
        t.setScrollTop(t.contentHeight() / 2);
        settle();
    }
    // The text over the top of the view, from a point below the top edge
    // to the end of the line a few lines further down.
    auto textAtTop = [&] {
        const QRectF b = row->bubbleRect();
        const qreal y = t.scrollTop() - t.rowTop("u");
        if (!row->startSelection(QPointF(b.left() + 20, y + 12))) return QString();
        row->extendSelection(QPointF(b.right() - 20, y + 80));
        const QString text = row->selectedText();
        row->clearSelection();
        return text;
    };
    const QString before = textAtTop();
    const qsizetype page = before.indexOf(QStringLiteral("page="));
    ASSERT_GE(page, 0) << before.toStdString();
    const QString mark = before.mid(page, before.indexOf(QLatin1Char(' '), page) - page);
    for (const int width : {560, 700}) {
        t.resize(width, 600);
        settle();
        const QString after = textAtTop();
        EXPECT_TRUE(after.contains(mark + QLatin1Char(' '))) << width << ": " << mark.toStdString() << " in "
                                                             << after.toStdString();
    }
}

// An answer that streams past the size where its layout is deferred keeps
// the end the reader follows laid out and drawn.
TEST_F(TranscriptTest, AnAnswerStreamingPastTheDeferredSizeStaysShownAtItsEnd) {
    QString text;
    for (int i = 0; text.size() < MarkdownDocument::kDeferChars - 20'000; ++i)
        text += longAnswer(i, 600) + QStringLiteral("\n\n");
    Transcript& t = open({user("u", QStringLiteral("Вопрос")), answer("a", text, true)}, {700, 600});
    const MarkdownDocument* doc = t.row("a")->document();
    ASSERT_NE(doc, nullptr);
    for (int step = 0; step < 8; ++step) {
        appendToLast(longAnswer(1000 + step, 6000) + QStringLiteral("\n\n"));
        ASSERT_EQ(t.row("a")->document(), doc) << "the same document grows";
        EXPECT_NEAR(t.distance(), 0, 0.5) << step;
        // Every paragraph on screen is laid out.
        const qreal rowTop = t.rowTop("a") + t.row("a")->contentRect().top();
        const std::vector<MarkdownBlock> all = doc->blocks();
        for (size_t i = 0; i < all.size(); ++i) {
            const QRectF r = doc->blockRect(i).translated(0, rowTop - t.scrollTop());
            if (r.bottom() < 0 || r.top() > 600 || all[i].kind != MarkdownBlock::Kind::para) continue;
            EXPECT_EQ(doc->hit(doc->blockRect(i).center()).block, int(i)) << "step " << step << " block " << i;
        }
    }
    EXPECT_TRUE(doc->deferring()) << "the answer did grow past the size";
}

// ---- Reduced motion ---------------------------------------------------------------

namespace {
// Counts the paint events a widget receives.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};
}  // namespace

// Under the desktop's reduce-motion wish an answer's busy lines keep moving
// on screen (the «Пишет…» sweep, a running step's spinner), while a caret
// and a face alone stand still and ask for no frame at all.
TEST_F(TranscriptTest, UnderReducedMotionBusyLinesMoveAndACaretAloneStandsStill) {
    Message typing = answer("a1", QString(), true);
    Message stepping = answer("a1", QString(), true);
    stepping.steps = {step("s1", "read_file", ToolStep::Status::running, QStringLiteral("src/main.cpp"))};
    Message caret = answer("a1", QStringLiteral("Почти готово"), true);
    const struct {
        const char* name;
        Message last;
        bool moves;
    } cases[] = {
        {"the typing line", typing, true},
        {"a running step", stepping, true},
        {"a caret alone", caret, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MotionWishKept kept(500.0);
        Motion::set(true);
        Transcript& t = open({user("u1", QStringLiteral("Вопрос")), c.last});
        // What the window shows, read from its backing store: nothing is
        // painted again for it.
        auto shown = [&t] { return windowShows(t); };
        const QImage before = shown();
        PaintCount count;
        t.viewport()->installEventFilter(&count);
        for (int i = 0; i < 30; ++i) {
            AnimClock::advance(1.0 / 60);
            QApplication::processEvents();
        }
        t.viewport()->removeEventFilter(&count);
        if (c.moves) {
            EXPECT_GT(count.paints, 0);
            EXPECT_NE(shown(), before);
        } else {
            EXPECT_EQ(count.paints, 0);
            EXPECT_EQ(shown(), before);
        }
        view.reset();
    }
}

// What moves by itself in an answer is repainted alone, at most thirty
// times a second, with motion or under the reduce-motion wish: the
// «Пишет…» line and its face, a running step's spinner as its spoke
// moves. Nothing of the view outside the answer is painted for them, and
// the answer still moves.
TEST_F(TranscriptTest, AFrameRepaintsOnlyWhatMovesInTheAnswer) {
    Message typing = answer("a1", QString(), true);
    Message stepping = answer("a1", QString(), true);
    stepping.steps = {step("s1", "read_file", ToolStep::Status::running, QStringLiteral("src/main.cpp"))};
    const struct {
        const char* name;
        Message last;
        bool reduced;
    } cases[] = {
        {"the typing line", typing, false},
        {"the typing line, reduced motion", typing, true},
        {"a running step", stepping, false},
        {"a running step, reduced motion", stepping, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MotionWishKept kept(500.0);
        Motion::set(c.reduced);
        Transcript& t = open({user("u1", QStringLiteral("Вопрос")), c.last});
        // The rows' entrance ends first.
        for (int i = 0; i < 60; ++i) {
            AnimClock::advance(1.0 / 60);
            QApplication::processEvents();
        }
        auto shown = [&t] { return windowShows(t); };
        const QImage before = shown();
        PaintedParts painted;
        t.viewport()->installEventFilter(&painted);
        for (int i = 0; i < 60; ++i) {
            AnimClock::advance(1.0 / 60);
            QApplication::processEvents();
        }
        t.viewport()->removeEventFilter(&painted);
        // Half a second on: a whole second brings a spinner round to where
        // it was.
        for (int i = 0; i < 30; ++i) {
            AnimClock::advance(1.0 / 60);
            QApplication::processEvents();
        }
        EXPECT_GT(painted.paints, 0);
        EXPECT_LE(painted.paints, 31) << "frames in a second";
        // The answer's box, with what its faces' glow reaches past it.
        const MessageRow* row = t.row("a1");
        ASSERT_TRUE(row);
        const qreal reach = 24;
        const QRectF answerBox(t.columnLeft() - reach, t.rowTop("a1") - t.scrollTop() - reach,
                               t.viewport()->width() - t.columnLeft() + 2 * reach, row->height() + 2 * reach);
        for (const QRect& part : painted.parts)
            EXPECT_TRUE(answerBox.contains(QRectF(part))) << "painted outside the answer: " << part.x() << ","
                                                          << part.y() << " " << part.width() << "x" << part.height();
        EXPECT_NE(shown(), before) << "the answer stood still";
        view.reset();
    }
}

// ---- Reveal -----------------------------------------------------------------------

TEST_F(TranscriptTest, DoneAnswerShowsWholeAndStreamingOneTypes) {
    AnimClock::setInstant(false);
    AnimClock::setManualTime(10.0);
    QList<Message> list = {user("u1", "Вопрос"), answer("a1", "Старый ответ целиком."), user("u2", "Ещё"),
                           answer("a2", QString(), true)};
    Transcript& t = open(list);
    MessageRow* done = t.row("a1");
    ASSERT_TRUE(done);
    t.revealTick();
    EXPECT_EQ(done->revealedChars(), QStringLiteral("Старый ответ целиком.").size());
    EXPECT_EQ(done->content(), MessageRow::Content::text);
    EXPECT_EQ(t.row("a2")->content(), MessageRow::Content::typing);
    appendToLast(QString(100, u'а'));
    MessageRow* live = t.row("a2");
    t.revealTick();
    EXPECT_EQ(live->revealedChars(), 10) << "a tenth of the lag";
    t.revealTick();
    EXPECT_EQ(live->revealedChars(), 19);
    // The clock drives it too: 16 ms a step.
    AnimClock::advance(0.016);
    EXPECT_EQ(live->revealedChars(), 27);
}

// A frame that comes late catches up the ticks it missed but lays the answer
// out once; an answer that pours far faster than it is read is typed out a
// bounded piece a frame, and shown whole once it has ended.
TEST_F(TranscriptTest, AFrameLaysTheAnswerOutOnceAndRevealsABoundedPiece) {
    AnimClock::setInstant(false);
    AnimClock::setManualTime(10.0);
    Transcript& t = open({user("u1", "Вопрос"), answer("a1", QString(), true)});
    appendToLast(QString(100, u'а'));
    MessageRow* live = t.row("a1");
    ASSERT_TRUE(live);
    int layouts = t.layoutsDone();
    AnimClock::advance(0.048);
    EXPECT_EQ(live->revealedChars(), 27) << "three ticks of a tenth of the lag";
    EXPECT_EQ(t.layoutsDone(), layouts + 1);

    appendToLast(QStringLiteral("Слово за словом, ещё одно. ").repeated(20'000));
    for (int frame = 0; frame < 4; ++frame) {
        const qint64 before = live->revealedChars();
        layouts = t.layoutsDone();
        AnimClock::advance(0.048);
        EXPECT_EQ(live->revealedChars() - before, RevealState::kFrameChars) << frame;
        EXPECT_EQ(t.layoutsDone(), layouts + 1) << frame;
        EXPECT_NEAR(t.distance(), 0, 0.5) << "the end it types stays in view";
    }

    QList<Message> list = store->messages();
    list.last().streaming = false;
    store->setMessages(list);
    settle();
    for (int frame = 0; frame < 400 && t.revealing(); ++frame) AnimClock::advance(0.048);
    EXPECT_FALSE(t.revealing());
    EXPECT_EQ(live->revealedChars(), store->messages().last().text.size());
    EXPECT_FALSE(live->animating()) << "no caret once all is shown";
}

// With motion reduced an answer shows what arrived at once; one that pours
// faster than a frame shows is shown a bounded piece a turn, and whole in
// the end, the end in view.
TEST_F(TranscriptTest, WithMotionReducedAFloodShowsABoundedPieceATurn) {
    Transcript& t = open({user("u1", "Вопрос"), answer("a1", QString(), true)});
    const QString first = QStringLiteral("Короткий ответ целиком.");
    appendToLast(first);
    MessageRow* live = t.row("a1");
    ASSERT_TRUE(live);
    EXPECT_EQ(live->revealedChars(), first.size()) << "a real stream shows at once";

    // The change alone, no turn of the loop: what it shows is the bound.
    QList<Message> list = store->messages();
    list.last().text += QStringLiteral("Слово за словом, ещё одно. ").repeated(8'000);
    list.last().streaming = false;
    store->setMessages(list);
    EXPECT_EQ(live->revealedChars(), first.size() + RevealState::kFrameChars);
    const qint64 total = list.last().text.size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !t.revealing(); }, 30000));
    EXPECT_EQ(live->revealedChars(), total);
    EXPECT_NEAR(t.distance(), 0, 0.5);
}

// The view follows the revealed text, not only the received one: a burst of
// text is typed out over several ticks and the end stays in view, unless
// the reader has scrolled up.
TEST_F(TranscriptTest, FollowsTheRevealedText) {
    AnimClock::setInstant(false);
    AnimClock::setManualTime(10.0);
    for (qreal up : {0.0, 300.0}) {
        SCOPED_TRACE(up);
        QList<Message> list = chat(20);
        list << user("q", "Вопрос") << answer("live", QString(), true);
        Transcript& t = open(list);
        for (int i = 0; i < 100; ++i) t.revealTick();
        scrollUp(t, up);
        const qreal top = t.scrollTop();
        appendToLast(
            QStringLiteral("Длинный ответ, который появляется постепенно и занимает много строк. ").repeated(40));
        const qreal height = t.contentHeight();
        for (int i = 0; i < 40; ++i) t.revealTick();
        EXPECT_GT(t.contentHeight(), height + 200) << "the answer grew as it was revealed";
        if (up == 0)
            EXPECT_NEAR(t.distance(), 0, 0.5);
        else
            EXPECT_EQ(t.scrollTop(), top);
        view.reset();
    }
}

// A row made again for the same message continues the reveal where it was.
TEST_F(TranscriptTest, RebuiltRowDoesNotTypeAgain) {
    AnimClock::setInstant(false);
    AnimClock::setManualTime(10.0);
    store->setMessages({user("u1", "Вопрос"), answer("a1", QString(500, u'ж'), true)});
    QWidget host;
    Reveals reveals;
    StoreRowDelegate rows(*store);
    auto first = std::make_unique<MessageRow>(&host, rows, reveals);
    first->setMessage(store->messages().last(), true);
    first->layout(700, 1000);
    for (int i = 0; i < 12; ++i) first->revealTick();
    const qint64 shown = first->revealedChars();
    ASSERT_GT(shown, 100);
    ASSERT_LT(shown, 500);
    first.reset();
    MessageRow again(&host, rows, reveals);
    again.setMessage(store->messages().last(), true);
    again.layout(700, 1000);
    EXPECT_EQ(again.revealedChars(), shown);
    EXPECT_EQ(again.document()->blocks().size(), 1u);
    EXPECT_EQ(again.document()->blocks()[0].text.size(), shown);
    again.revealTick();
    EXPECT_GT(again.revealedChars(), shown);
    // When the stream ends the reveal catches up and the caret goes.
    Message done = store->messages().last();
    done.streaming = false;
    again.setMessage(done, true);
    for (int i = 0; i < 200 && again.revealing(); ++i) again.revealTick();
    again.layout(700, 1000);
    EXPECT_EQ(again.revealedChars(), 500);
    EXPECT_FALSE(again.revealing());
    EXPECT_FALSE(again.animating()) << "no caret once all is shown";
}

// ---- Pointer ----------------------------------------------------------------------

TEST_F(TranscriptTest, CopyButtonPutsTheWholeTextOnTheClipboard) {
    Transcript& t = open({user("u1", "Вопрос"), answer("a1", "Ответ с **жирным** и `кодом`.")});
    MessageRow* row = t.row("a1");
    ASSERT_TRUE(row);
    ActionButton* copy = row->button(QStringLiteral("Копировать"));
    ASSERT_TRUE(copy);
    const QPoint at = (copy->rect.center() + QPointF(t.columnLeft(), t.rowTop("a1") - t.scrollTop())).toPoint();
    QGuiApplication::clipboard()->setText("before");
    QTest::mouseMove(t.viewport(), at);
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Ответ с **жирным** и `кодом`."));
    EXPECT_TRUE(copy->acknowledged());
    EXPECT_EQ(copy->face(), Ph::check);
}

// The row's buttons answer presses through the window. One with a done face
// (copy) shows it until the reset, hover or not; one without (edit) never does.
TEST_F(TranscriptTest, ActionButtonFlashesOnlyWithADoneIcon) {
    Transcript& t = open({user("u1", "Вопрос"), answer("a1", "Ответ")});
    auto pressAt = [&](const QString& id, const QString& label) {
        MessageRow* row = t.row(id);
        ActionButton* b = row ? row->button(label) : nullptr;
        if (!b) return b;
        const QPointF at = b->rect.center() + QPointF(t.columnLeft(), t.rowTop(id) - t.scrollTop());
        RealInput::click(t.viewport(), at.toPoint());
        return b;
    };
    // Nothing is held for the chat, so editing takes nothing back: only the look is seen.
    ActionButton* plain = pressAt("u1", "Изменить");
    ASSERT_TRUE(plain);
    ASSERT_EQ(pressAt("u1", "Изменить"), plain);
    EXPECT_EQ(store->messages().size(), 2);
    EXPECT_FALSE(plain->acknowledged());
    EXPECT_EQ(plain->face(), Ph::pencilSimple);

    QGuiApplication::clipboard()->setText("before");
    ActionButton* copy = pressAt("a1", "Копировать");
    ASSERT_TRUE(copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Ответ"));
    EXPECT_TRUE(copy->acknowledged());
    EXPECT_TRUE(copy->hover()) << "the pointer still rests on it";
    EXPECT_EQ(copy->face(), Ph::check);
    ASSERT_TRUE(waitUntil([&] { return !copy->acknowledged(); }));
    EXPECT_EQ(copy->face(), Ph::copy);
}

// Each press of a code block's copy button schedules its own reset; the
// earliest pending one ends the look.
TEST_F(TranscriptTest, CodeCopyButtonCopiesAndResets) {
    Transcript& t = open({user("u1", "Вопрос"), answer("a1", "Код:\n\n```\ncode();\n```")});
    MessageRow* row = t.row("a1");
    ASSERT_TRUE(row);
    const auto buttons = row->codeButtons();
    ASSERT_EQ(buttons.size(), 1u);
    const CopyLabelButton* b = buttons[0];
    const QPoint at = (b->rect.center() + QPointF(t.columnLeft(), t.rowTop("a1") - t.scrollTop())).toPoint();
    // A timer never fires early: a look that ends sooner than a whole reset
    // after the second press was ended by the first press's reset. A machine
    // that stalls past the first reset before the second press sets the case
    // up anew.
    QElapsedTimer sinceSecond;
    bool twiceWhileShown = false;
    for (int attempt = 0; attempt < 3 && !twiceWhileShown; ++attempt) {
        ASSERT_TRUE(waitUntil([&] { return b->caption() == QStringLiteral("Копировать"); }));
        QGuiApplication::clipboard()->setText("something else");
        RealInput::click(t.viewport(), at);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("code();"));
        EXPECT_EQ(b->caption(), QStringLiteral("Скопировано"));
        QTest::qWait(FeedbackButton::kResetMs / 2);
        if (b->caption() != QStringLiteral("Скопировано")) continue;
        QGuiApplication::clipboard()->setText("something else");
        RealInput::click(t.viewport(), at);
        sinceSecond.start();
        twiceWhileShown = true;
    }
    ASSERT_TRUE(twiceWhileShown);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("code();"));
    ASSERT_TRUE(waitUntil([&] { return b->caption() == QStringLiteral("Копировать"); }));
    EXPECT_LT(sinceSecond.elapsed(), FeedbackButton::kResetMs) << "the first press's reset ended the look";
    EXPECT_GT(b->rect.width(), CopyLabelButton::kPaddingX * 2 + CopyLabelButton::kIconSize);
}

// Editing a sent message from its own row: the click removes that row (and
// the ones after it) from the chat while the row is handling it.
TEST_F(TranscriptTest, EditFromTheRowTakesTheMessageBack) {
    QList<Message> list = {user("u1", "Первый"), answer("a1", "Ответ"), user("u2", "Второй вопрос"),
                           answer("a2", "Второй ответ")};
    QList<QJsonObject> entries;
    for (const Message& m : list)
        entries << QJsonObject{{"id", m.id}, {"role", m.role == Message::Role::user ? "user" : "assistant"}};
    store->session().hold(std::nullopt, entries);
    Transcript& t = open(list);
    MessageRow* row = t.row("u2");
    ASSERT_TRUE(row);
    const QPointF rowAt(t.columnLeft(), t.rowTop("u2") - t.scrollTop());
    QMouseEvent move(QEvent::MouseMove, rowAt + QPointF(700, 10), t.viewport()->mapToGlobal(rowAt), Qt::NoButton,
                     Qt::NoButton, {});
    QApplication::sendEvent(t.viewport(), &move);
    ActionButton* edit = row->button("Изменить");
    ASSERT_TRUE(edit);
    const QPoint at = (edit->rect.center() + rowAt).toPoint();
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, at);
    settle();
    EXPECT_EQ(store->draft(), QStringLiteral("Второй вопрос"));
    EXPECT_EQ(store->messages().size(), 2);
    EXPECT_FALSE(t.row("u2"));
    EXPECT_TRUE(t.row("a1")->last());
}

// The painted buttons are offered to assistive technology with their labels
// and can be pressed from there.
TEST_F(TranscriptTest, ButtonsAreAccessible) {
    Transcript& t = open({user("u1", "Вопрос"), answer("a1", "Ответ целиком\n\n```\nx = 1\n```")});
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(t.viewport());
    ASSERT_TRUE(canvas);
    QStringList names;
    QAccessibleInterface* copy = nullptr;
    // The messages come first as list items, then the buttons on screen.
    const int first = int(t.messages().size());
    ASSERT_EQ(canvas->childCount(), first + int(t.visibleButtons().size()));
    for (int i = 0; i < int(t.visibleButtons().size()); ++i) {
        QAccessibleInterface* c = canvas->child(first + i);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->role(), QAccessible::Button);
        names << c->text(QAccessible::Name);
        if (t.visibleButtons()[i].row == "a1" && t.visibleButtons()[i].key == "copy") copy = c;
        EXPECT_EQ(canvas->indexOfChild(c), first + i);
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Изменить")));
    EXPECT_TRUE(names.contains(QStringLiteral("Повторить")));
    EXPECT_GE(names.count(QStringLiteral("Копировать")), 3) << "two rows and the code block";
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->actionInterface());
    copy->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Ответ целиком\n\n```\nx = 1\n```"));
}

// The ring round the keyboard's button follows the rule of every button:
// Tab brings it, a click takes it (and the button with it, so Return then
// presses nothing unseen), and focus the program hands back after the
// pointer shows none until the keyboard is used again.
TEST_F(TranscriptTest, TheRingIsTheKeyboards) {
    store->setMessages({user("u1", "Вопрос"), answer("a1", "Ответ")});
    QWidget host;
    host.resize(900, 700);
    Btn before(QStringLiteral("Раньше"), BtnKind::outline, &host);
    before.setGeometry(10, 10, 120, 36);
    Transcript t(*store, &host);
    t.setGeometry(0, 60, 900, 640);
    host.show();
    QApplication::setActiveWindow(&host);
    QApplication::processEvents();
    t.settle();
    ASSERT_FALSE(t.visibleButtons().empty());

    before.setFocus(Qt::OtherFocusReason);
    RealInput::key(&host, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &t);
    EXPECT_TRUE(t.focusRingShown());
    // The question's buttons show only under the pointer, or with the ring on one.
    ASSERT_EQ(t.visibleButtons().front().row, "u1");
    t.viewport()->grab();
    EXPECT_EQ(t.row("u1")->actionsOpacity(), 1);

    // A click on the answer's text keeps the focus, not the ring.
    const QPoint text = (QPointF(t.columnLeft() + 20, t.rowTop("a1") - t.scrollTop() + 10)).toPoint();
    RealInput::click(t.viewport(), text);
    EXPECT_EQ(QApplication::focusWidget(), &t);
    EXPECT_FALSE(t.focusRingShown());
    QGuiApplication::clipboard()->setText("прежнее");
    RealInput::key(&host, Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "прежнее") << "Return pressed a button the user cannot see";
    t.viewport()->grab();
    EXPECT_EQ(t.row("u1")->actionsOpacity(), 0);
    // Tab walks the buttons again, from the first, ring and all.
    RealInput::key(&host, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &t);
    EXPECT_TRUE(t.focusRingShown());

    // The program hands the focus back after a click elsewhere (as a menu
    // or sheet the pointer closed does): no ring; after a key it shows.
    before.setFocus(Qt::OtherFocusReason);
    RealInput::click(&before);
    t.setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(t.focusRingShown());
    RealInput::key(&host, Qt::Key_Tab);
    EXPECT_TRUE(t.focusRingShown());
    // Qt hands the focus on "by Tab" when the focused control hides: after
    // a click that is no keyboard focus either.
    before.setFocus(Qt::OtherFocusReason);
    before.setAction([&] { before.hide(); });
    RealInput::click(&before);
    EXPECT_FALSE(before.isVisible());
    ASSERT_EQ(QApplication::focusWidget(), &t);
    EXPECT_FALSE(t.focusRingShown());
}

// ---- Pictures ---------------------------------------------------------------------

// Arriving by Tab, the keyboard starts on screen, even in a row that began
// above the view; walking back on brings that row's buttons above in.
TEST_F(TranscriptTest, TabStartsOnScreenAndWalksIntoARowPastTheView) {
    QString text = QStringLiteral("```\na = 1\n```\n\n");
    for (int i = 0; i < 40; ++i) text += QStringLiteral("Строка %1 длинного ответа.\n\n").arg(i);
    text += QStringLiteral("```\nb = 2\n```");
    store->setMessages({user("u1", "Вопрос"), answer("a1", text)});
    QWidget host;
    host.resize(900, 500);
    Btn before(QStringLiteral("Раньше"), BtnKind::outline, &host);
    before.setGeometry(10, 10, 120, 36);
    Transcript t(*store, &host);
    t.setGeometry(0, 60, 900, 440);
    host.show();
    QApplication::setActiveWindow(&host);
    QApplication::processEvents();
    t.settle();
    // Open at the end: the first code block's copy button is above the view.
    ASSERT_GT(t.rowButtons().size(), t.visibleButtons().size());
    const qreal end = t.scrollTop();
    ASSERT_GT(end, 0);

    before.setFocus(Qt::OtherFocusReason);
    RealInput::key(&host, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &t);
    EXPECT_TRUE(t.focusRingShown());
    EXPECT_EQ(t.scrollTop(), end) << "arriving moved the view";
    const auto first = t.keyButton();
    EXPECT_EQ(first.first, "a1");

    // Back on through the row: every button reached is on screen, and the
    // first code block's is reached.
    bool reachedAbove = false;
    for (int i = 0; i < 12 && QApplication::focusWidget() == &t; ++i) {
        RealInput::key(&host, Qt::Key_Backtab);
        if (QApplication::focusWidget() != &t) break;
        EXPECT_TRUE(t.focusRingShown()) << "the keyboard's button is off screen";
        if (t.scrollTop() < end && t.keyButton().first == "a1") reachedAbove = true;
    }
    EXPECT_TRUE(reachedAbove) << "Backtab never reached the row's button above the view";
}

QList<Message> showcase(bool streamingEnd) {
    QList<Message> list;
    Message u1 = user("u1", QStringLiteral("Посмотри файлы и картинки: что здесь не так?"));
    u1.files = {"report-2026.pdf", "notes.txt"};
    u1.thumbs = {png(300, 200, QColor(0xE8, 0x4A, 0x27)), QByteArray("not a picture"), png(160, 240, Qt::darkCyan)};
    list << u1;
    list << answer("a1",
                   QStringLiteral("## Разбор\n\n"
                                  "В отчёте есть **две ошибки** и одна *опечатка*. Подробнее — в "
                                  "[документации](https://tavlen.example/docs).\n\n"
                                  "1. Итог не сходится\n2. Даты перепутаны\n   - в таблице 3\n\n"
                                  "> Проверяйте суммы перед отправкой.\n\n"
                                  "```python\ndef total(rows):\n    return sum(r.amount for r in rows)  # итог\n```\n\n"
                                  "---\n\nГотово."));
    list << user("u2", QStringLiteral("Исправь функцию в репозитории"));
    Message agent = answer("a2", QStringLiteral("Исправил `total`: теперь пустые строки пропускаются."));
    agent.steps = {
        step("s1", "search_files", ToolStep::Status::done, "total", "src/report.py:12: def total(rows):"),
        step("s2", "read_file", ToolStep::Status::done, "src/report.py", "File: src/report.py (40 lines)"),
        step("s3", "edit_file", ToolStep::Status::done, "src/report.py", "Edited",
             "--- a/src/report.py\n+++ b/src/report.py\n@@ -1,2 +1,3 @@\n-def total(rows):\n+def total(rows):\n+    "
             "rows = [r for r in rows if r]\n"),
        step("s4", "run_command", ToolStep::Status::error, "pytest -q", "1 failed"),
    };
    list << agent;
    list << user("u3", QStringLiteral("Нарисуй логотип"));
    Message pic = answer("a3", QStringLiteral("Готово. Картинка сохранена в Библиотеке."));
    pic.image = QStringLiteral("demo0");
    list << pic;
    list << user("u4", QStringLiteral("А теперь коротко"));
    Message failed = answer("a4", QStringLiteral("Частичный ответ"));
    failed.failed = true;
    list << failed;
    list << user("u5", QStringLiteral("Ещё раз, пожалуйста, с примером кода"));
    if (streamingEnd) {
        Message live = answer("a5", QStringLiteral("Конечно. Вот пример:\n\n```ts\nconst x: number = 1;\n"), true);
        list << live;
    }
    return list;
}

TEST_F(TranscriptTest, Pictures) {
    store->library().demo();
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 600}) {
            for (bool atEnd : {true, false}) {
                QWidget host;
                Breakpoints::set(&host, width);
                store->setMessages(showcase(true));
                auto* t = new Transcript(*store, &host);
                host.resize(width, 1400);
                t->resize(width, 1400);
                host.show();
                settle();
                t->settle();
                if (!atEnd) t->setScrollTop(0);
                t->settle();
                const QImage img = t->grab().toImage();
                const QString name =
                    QStringLiteral("transcript-%1-%2-%3").arg(theme).arg(width).arg(atEnd ? "end" : "top");
                EXPECT_TRUE(img.save(shotPath(name)));
                if (atEnd) {
                    EXPECT_EQ(t->row("a5")->content(), MessageRow::Content::text);
                    EXPECT_TRUE(t->row("a5")->animating()) << "caret of a streaming answer";
                }
                if (!atEnd) {
                    ASSERT_TRUE(t->row("u1"));
                    EXPECT_EQ(t->row("u1")->thumbsShown(), 2) << "the broken thumbnail is left out";
                }
            }
        }
    }
}

// Tool steps folded and unfolded, a running step, the typing indicator and
// the actions under the pointer.
TEST_F(TranscriptTest, PicturesOfStates) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        QList<Message> list;
        list << user("u1", "Сделай ревью");
        Message many = answer("a1", "Готово, вот итог.");
        for (int i = 0; i < 9; ++i)
            many.steps << step(QStringLiteral("m%1").arg(i), i % 2 ? "read_file" : "list_files", ToolStep::Status::done,
                               QStringLiteral("src/file%1.cpp").arg(i), "ok");
        list << many;
        list << user("u2", "Теперь поправь");
        Message live = answer("a2", QString(), true);
        live.steps = {step("r1", "edit_file", ToolStep::Status::done, "src/a.cpp", "Edited",
                           "--- a/src/a.cpp\n+++ b/src/a.cpp\n@@ -1,3 +1,3 @@\n int a;\n-int b;\n+long b;\n int c;\n"),
                      step("r2", "run_command", ToolStep::Status::running, "make test")};
        list << live;
        list << user("u3", "А это?");
        list << answer("a3", QString(), true);
        Transcript& t = open(list, {1180, 1000});
        // Unfold the diff of the running answer and hover the first answer.
        MessageRow* row = t.row("a2");
        ASSERT_TRUE(row);
        const QPointF stepsAt = QPointF(t.columnLeft(), t.rowTop("a2") - t.scrollTop()) + QPointF(100, 26 + 16);
        QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, stepsAt.toPoint());
        settle();
        EXPECT_TRUE(row->steps()->isOpen("r1"));
        EXPECT_EQ(t.row("a3")->content(), MessageRow::Content::typing);
        const QPointF hover = QPointF(t.columnLeft() + 50, t.rowTop("a1") - t.scrollTop() + 30);
        QMouseEvent move(QEvent::MouseMove, hover, t.viewport()->mapToGlobal(hover), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(t.viewport(), &move);
        settle();
        EXPECT_EQ(t.row("a1")->actionsOpacity(), 1);
        EXPECT_TRUE(t.grab().toImage().save(shotPath(QStringLiteral("transcript-states-%1").arg(theme))));
        view.reset();
    }
}

// The library's index is read aside: an answer whose picture it lists shows
// the picture once the index is in, though the chat was laid out before.
TEST_F(TranscriptTest, AnAnswersPictureShowsOnceTheLibraryIndexIsIn) {
    const QString dir = Paths::dataDir() + "/library/u3";
    QDir().mkpath(dir);
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir + "/p1.png"));
    QFile index(dir + "/index.json");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write(R"([{"id":"p1","prompt":"p","file":"p1.png","createdAt":1}])");
    index.close();
    Message pic = answer("a1", QStringLiteral("Готово."));
    pic.image = QStringLiteral("p1");
    Transcript& t = open({user("u1", QStringLiteral("Нарисуй")), pic});
    store->library().use(QString("u3"));
    ASSERT_TRUE(t.row("a1"));
    EXPECT_FALSE(t.row("a1")->pictureShown());
    ASSERT_TRUE(waitUntil([&] { return !store->library().loading(); }));
    settle();
    EXPECT_TRUE(t.row("a1")->pictureShown());
}

}  // namespace
