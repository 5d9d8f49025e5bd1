// Message rows, their feedback buttons and the tool-step list: what a row
// shows for each state of its message, how the buttons acknowledge, how the
// steps fold, and that hostile answers and pictures render.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <set>

#include "shell/shell_fixture.h"
#include "agent/tool_steps_view.h"
#include "service/paths.h"
#include "chat/feedback_button.h"
#include "chat/markdown_document.h"
#include "chat/message_pictures.h"
#include "chat/row_delegate.h"
#include "chat/message_row.h"
#include "engine/library.h"
#include "chat/reveal.h"
#include "design/anim.h"
#include "design/fonts.h"
#include "service/api.h"
#include "state/store.h"
#include "support/service_double.h"

using namespace tavlen;

namespace {

// Builds Message values by hand and checks MessageRow and ToolStepsView directly, without a
// Transcript around them. The fixture's row() gives a row its message, reveals the text and lays
// it out at 720; the tests then read its state or probe it with points in the row's own
// coordinates. Rows of one test share the host, the reveals and the delegate, and the delegate is
// built on the fixture's Store, so a store change can show in rows that already exist. A
// ToolStepsView is laid out again after a click before its new height is read.
QByteArray pngBytes(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// The ids run s0, s1 and so on, which lets a test tell which steps are shown. Neither output nor
// diff is set, so such a step has nothing to unfold.
ToolStep toolStep(int i, const QString& name = "read_file") {
    ToolStep s;
    s.id = QStringLiteral("s%1").arg(i);
    s.name = name;
    s.status = ToolStep::Status::done;
    s.label = QStringLiteral("file%1.cpp").arg(i);
    return s;
}

class MessageRowTest : public ShellFixture {
protected:
    // A row laid out at 720 in a window of `bp`.
    std::unique_ptr<MessageRow> row(const Message& m, bool last = true, qreal bp = 1000) {
        // Made by the first call and shared by later rows, so they all read the same store.
        if (!rows) rows = std::make_unique<StoreRowDelegate>(*store);
        auto r = std::make_unique<MessageRow>(&host, *rows, reveals);
        r->setMessage(m, last);
        // Comes before the layout so that the height covers the whole text, not a partly typed
        // one.
        r->revealAll();
        r->layout(720, bp);
        return r;
    }
    static Message answer(const QString& text, bool streaming = false, bool failed = false, int steps = 0) {
        Message m;
        m.id = "a";
        m.role = Message::Role::assistant;
        m.text = text;
        m.streaming = streaming;
        m.failed = failed;
        for (int i = 0; i < steps; ++i) m.steps << toolStep(i);
        return m;
    }
    static Message user(const QString& text) {
        Message m;
        m.id = "u";
        m.role = Message::Role::user;
        m.text = text;
        return m;
    }
    // The offset of 20 centres a row 720 wide in the 760 wide image. The height is capped at 4000,
    // so a huge answer gets only its top painted instead of needing an image of its full height.
    static QImage paint(MessageRow& r) {
        QImage img(760, int(std::min<qreal>(4000, r.height() + 20)), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        QPainter p(&img);
        r.paint(p, QPointF(20, 10), QRectF(img.rect()));
        return img;
    }

    // Rows are handed the host and the reveals, so both live in the fixture and outlast the rows a
    // test holds in its own local pointers.
    QWidget host;
    Reveals reveals;
    std::unique_ptr<StoreRowDelegate> rows;
};

// What an answer shows for each state of its message (the first matching
// case wins), the header face and the actions row.
TEST_F(MessageRowTest, AnswerContentByState) {
    using C = MessageRow::Content;
    struct Case {
        bool streaming;
        const char* text;
        int steps;
        bool failed;
        C content;
        FaceState face;
        bool actions;
    };
    // While streaming without text, steps leave the content empty, and without steps the typing
    // line shows even if the failed flag is set; with partial text the failure wins. The actions
    // need an answer that has ended and has text, so a failed answer without a word gets none.
    const Case cases[] = {
        {true, "", 2, false, C::none, FaceState::thinking, false},
        {true, "", 0, false, C::typing, FaceState::thinking, false},
        {true, "", 0, true, C::typing, FaceState::thinking, false},
        {true, "частично", 0, true, C::failure, FaceState::speaking, false},
        {true, "пишет", 1, false, C::text, FaceState::speaking, false},
        {false, "", 0, true, C::failure, FaceState::still, false},
        {false, "частично", 0, true, C::failure, FaceState::still, true},
        {false, "готово", 3, false, C::text, FaceState::still, true},
        {false, "", 0, false, C::text, FaceState::still, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.streaming << " '" << c.text << "' " << c.steps << " " << c.failed);
        auto r = row(answer(QString::fromUtf8(c.text), c.streaming, c.failed, c.steps));
        EXPECT_EQ(r->content(), c.content);
        EXPECT_EQ(r->faceState(), c.face);
        EXPECT_EQ(r->actionsVisible(), c.actions);
        // No case has more than three steps, too few to fold, so the number shown equals the
        // number given.
        EXPECT_EQ(r->steps()->shownIds().size(), c.steps);
        EXPECT_FALSE(paint(*r).isNull());
    }
}

TEST_F(MessageRowTest, ActionsFollowLastAndRunning) {
    auto last = row(answer("готово"), true);
    auto older = row(answer("готово"), false);
    EXPECT_EQ(last->actionsOpacity(), 1) << "the last answer's actions show without hover";
    EXPECT_EQ(older->actionsOpacity(), 0);
    older->hoverAt(QPointF(10, 10));
    EXPECT_EQ(older->actionsOpacity(), 1);
    EXPECT_TRUE(last->button("Повторить"));
    EXPECT_FALSE(older->button("Повторить"));
    // The rows are neither given their message again nor laid out: button() has to answer by the
    // store's running state at the time of the call.
    store->setRunning(true);
    EXPECT_FALSE(last->button("Повторить")) << "no retry while an answer runs";
    EXPECT_TRUE(last->button("Копировать"));
    auto u = row(user("вопрос"));
    EXPECT_FALSE(u->button("Изменить")) << "no edit while an answer runs";
    store->setRunning(false);
    EXPECT_TRUE(u->button("Изменить"));
    // The failure card's own retry is on the last row only, running or not.
    store->setRunning(true);
    EXPECT_TRUE(row(answer("", false, true), true)->cardRetryShown());
    EXPECT_FALSE(row(answer("", false, true), false)->cardRetryShown());
}

TEST_F(MessageRowTest, UserBubbleInsetAndParts) {
    const QString longText = QStringLiteral("Длинный вопрос, который переносится на несколько строк. ").repeated(10);
    // 639 and 640 are window widths on both sides of the threshold. The row itself is 720 wide in
    // both cases, so only the inset changes, from 40 to 120.
    auto narrow = row(user(longText), true, 639);
    auto wide = row(user(longText), true, 640);
    EXPECT_EQ(narrow->bubbleRect().left(), 40);
    EXPECT_EQ(wide->bubbleRect().left(), 120);
    EXPECT_EQ(wide->bubbleRect().right(), 720) << "at the trailing edge";
    auto shortOne = row(user("Да"));
    // With the right edge at 720, a left edge past 600 means a bubble less than 120 wide.
    EXPECT_GT(shortOne->bubbleRect().left(), 600) << "a short text keeps a small bubble";
    // Neither text nor files: no bubble, only the actions row.
    Message empty = user("");
    auto none = row(empty);
    EXPECT_TRUE(none->bubbleRect().isNull());
    EXPECT_EQ(none->height(), ActionButton::kSide);
}

TEST_F(MessageRowTest, ThumbnailsAreDecodedOnceAndBrokenOnesSkipped) {
    // The picture functions are static, so what earlier tests decoded could otherwise still count
    // here.
    MessagePictures::clear();
    Message one = user("");
    one.id = "one";
    one.thumbs = {pngBytes(1000, 500)};
    auto r1 = row(one);
    ASSERT_EQ(r1->thumbsShown(), 1);
    Message many = user("с картинками");
    many.id = "many";
    // Two of the four can be decoded; the broken bytes and the empty array are dropped without
    // taking a place, which gives the 2 below.
    many.thumbs = {pngBytes(400, 400), QByteArray("\x89PNG broken"), QByteArray(), pngBytes(100, 800)};
    auto r2 = row(many);
    EXPECT_EQ(r2->thumbsShown(), 2);
    const int decodes = MessagePictures::decodes();
    // Laying out again (a new width) and painting decode nothing more.
    r2->layout(600, 1000);
    paint(*r2);
    // A second row for the same message must find the pictures already decoded, or the counter
    // would rise.
    auto again = row(many);
    EXPECT_EQ(MessagePictures::decodes(), decodes);
    EXPECT_EQ(again->thumbsShown(), 2);
}

TEST_F(MessageRowTest, AnswerPicture) {
    // The demo files are drawn once the event loop turns.
    QSignalSpy drawn(&store->library(), &Library::filesChanged);
    store->library().demo();
    // Turns the event loop for up to five seconds until the library reports its files; the rows
    // below need the demo picture to exist by then.
    ASSERT_TRUE(drawn.wait(5000));
    struct Case {
        const char* image;
        bool shown;
    };
    for (const Case& c : {Case{"demo0", true}, Case{"missing", false}}) {
        Message m = answer("готово");
        m.image = QString::fromUtf8(c.image);
        auto r = row(m);
        EXPECT_EQ(r->pictureShown(), c.shown) << c.image;
    }
    // A picture whose file is not an image.
    Message m = answer("готово");
    // This must name the same item whose file is overwritten below, the second in the library;
    // otherwise an intact picture would still show.
    m.image = "demo1";
    const auto path = store->library().url(store->library().items()[1]);
    ASSERT_TRUE(path);
    // WriteOnly empties the file first, so nothing of the real picture is left behind the text.
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image at all");
    f.close();
    EXPECT_FALSE(row(m)->pictureShown());
}

TEST_F(MessageRowTest, OnlyWebAndMailLinksOpen) {
    auto r =
        row(answer("[ok](https://tavlen.example) [bad](javascript:alert(1)) [file](file:///etc/passwd) "
                   "[mail](mailto:a@tavlen.example)"));
    // Sweeps the first line of text every 2 pixels, 10 below its top, and the set drops the
    // repeats. A refused link gives an empty string and so never enters the set, which makes the
    // comparison cover both the links that open and those that must not.
    std::set<QString> found;
    const QRectF c = r->contentRect();
    for (qreal x = 0; x < 700; x += 2)
        if (const QString link = r->linkAt(QPointF(c.left() + x, c.top() + 10)); !link.isEmpty()) found.insert(link);
    EXPECT_EQ(found, (std::set<QString>{"https://tavlen.example", "mailto:a@tavlen.example"}));
}

TEST_F(MessageRowTest, HostileAnswersRender) {
    QString nested;
    // Each level is indented two spaces more than the one before, so the last, level 399, starts
    // with 798 spaces.
    for (int i = 0; i < 400; ++i) nested += QString(i * 2, u' ') + QStringLiteral("- уровень %1\n").arg(i);
    QString longCode = QStringLiteral("```cpp\n");
    for (int i = 0; i < 10000; ++i) longCode += QStringLiteral("int v%1 = %1;\n").arg(i);
    longCode += QStringLiteral("```\n");
    // Each text must come out with a height and be painted without bringing the program down. The
    // repeated word has 6 characters with its space, so (1 << 20) / 6 = 174,762 repeats make a
    // line of 1,048,572 characters.
    const QString cases[] = {
        QStringLiteral("```python\ndef f():\n    return 1\n"),  // unclosed fence
        longCode,
        QStringLiteral("слово ").repeated((1 << 20) / 6),  // a 1 MB single line
        nested,
        QStringLiteral("[broken](http://[::1]:bad) [](  ) [x](") + QString(50000, u'['),
        QString(50000, u'*') + QString(50000, u'`'),
        QStringLiteral("a\r\nb\rc\n\n```\r\ncode\r\n```"),
    };
    // How fast they lay out is the markdown benchmark's question, not this test's.
    for (const QString& text : cases) {
        auto r = row(answer(text));
        EXPECT_GT(r->height(), 0) << text.left(40).toStdString() << " " << text.size();
        paint(*r);
    }
}

TEST_F(MessageRowTest, SelectionWithinOneBlock) {
    auto u = row(user("Первая строка вопроса"));
    const QRectF b = u->bubbleRect();
    ASSERT_TRUE(u->selectableAt(b.center()));
    // Starts one pixel inside the bubble's padding, at the first letter. The end point lies 50
    // past the bubble, so it has to be taken as the end of the line for the whole text to come
    // back.
    ASSERT_TRUE(u->startSelection(QPointF(b.left() + MessageRow::kBubblePadX + 1, b.center().y())));
    u->extendSelection(QPointF(b.right() + 50, b.center().y()));
    EXPECT_EQ(u->selectedText(), QStringLiteral("Первая строка вопроса"));

    auto a = row(answer("## Заголовок\n\nАбзац **текста**"));
    const QRectF c = a->contentRect();
    EXPECT_FALSE(a->selectableAt(QPointF(c.left() + 20, c.top() + 14))) << "headings are not selectable";
    // Block 0 is the heading, so block 1 is the paragraph. Its rect is relative to the document,
    // and adding the content's top turns it into a point of the row.
    const qreal para = a->document()->blockRect(1).center().y() + c.top();
    ASSERT_TRUE(a->startSelection(QPointF(c.left(), para)));
    a->extendSelection(QPointF(c.right(), para));
    EXPECT_EQ(a->selectedText(), QStringLiteral("Абзац текста")) << "markup removed";
    a->clearSelection();
    EXPECT_TRUE(a->selectedText().isEmpty());
}

TEST_F(MessageRowTest, CodeBlockCopyButtonsCopyTheCode) {
    auto r = row(answer("Код:\n\n```js\nlet a = 1;\n```\n\nи ещё\n\n```\nplain\n```"));
    const auto buttons = r->codeButtons();
    ASSERT_EQ(buttons.size(), 2u);
    // The copied text leaves out the fences, the language name and the newline before the closing
    // fence.
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("let a = 1;"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("plain"));
    EXPECT_TRUE(r->contentRect().contains(buttons[0]->rect));
}

// ---- Tool steps -------------------------------------------------------------------

TEST_F(MessageRowTest, ToolStepsFold) {
    struct Case {
        int steps;
        bool streaming;
        int shown;
        const char* more;
    };
    // Six steps still show whole; from seven on only the last four do, so 7 leaves 7 - 4 = 3
    // hidden. A streaming answer does not fold even with 30. The hidden counts also cover the
    // Russian plurals: 21 takes the singular, 3 the form for a few, 26 the form for many, and so
    // does 11 although it ends in 1.
    const Case cases[] = {
        {6, false, 6, nullptr},       {7, false, 4, "Ещё 3 шага"}, {15, false, 4, "Ещё 11 шагов"},
        {25, false, 4, "Ещё 21 шаг"}, {30, true, 30, nullptr},     {30, false, 4, "Ещё 26 шагов"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        ToolStepsView v(&host);
        QList<ToolStep> steps;
        for (int i = 0; i < c.steps; ++i) steps << toolStep(i);
        v.set(steps, c.streaming);
        v.layout(700);
        EXPECT_EQ(v.shownIds().size(), c.shown);
        EXPECT_EQ(v.folded(), c.more != nullptr);
        if (c.more) {
            EXPECT_EQ(ToolStepsView::moreText(c.steps - 4), QString::fromUtf8(c.more));
            // With 7 steps this is steps[3], so s3 to s6 remain.
            EXPECT_EQ(v.shownIds().first(), steps[c.steps - 4].id) << "the last four";
            const qreal folded = v.height();
            // The line that tells how many are hidden sits above the four steps, so a point near
            // the top left corner hits it and unfolds the list.
            EXPECT_TRUE(v.click(QPointF(5, 5)));
            v.layout(700);
            EXPECT_EQ(v.shownIds().size(), c.steps);
            EXPECT_GT(v.height(), folded);
        }
    }
}

TEST_F(MessageRowTest, ToolStepRows) {
    // A tool the view does not know is shown under its own name with the wrench icon.
    EXPECT_EQ(ToolStepsView::info("mystery_tool").verb, QStringLiteral("mystery_tool"));
    EXPECT_EQ(ToolStepsView::info("mystery_tool").icon, Ph::wrench);
    EXPECT_EQ(ToolStepsView::info("read_file").verb.toUtf8().size(), 12);
    // The two file header lines start with a minus and a plus too but must not be counted, so
    // three added lines give 3 and 0.
    EXPECT_EQ(ToolStepsView::diffStat("--- a/x\n+++ b/x\n@@ -1 +1,3 @@\n+a\n+b\n+c\n"), std::make_pair(3, 0));

    ToolStepsView v(&host);
    ToolStep bare = toolStep(0);
    ToolStep both = toolStep(1, "edit_file");
    both.output = "Edited";
    both.diff = "--- a/x\n+++ b/x\n-old\n+new\n";
    ToolStep longOut = toolStep(2, "run_command");
    longOut.output = QString(10000, u'ы');
    v.set({bare, both, longOut}, false);
    v.layout(700);
    const qreal h0 = v.height();
    // A step without output or diff does not unfold.
    EXPECT_FALSE(v.clickableAt(QPointF(50, 16)));
    EXPECT_FALSE(v.click(QPointF(50, 16)));
    // Diff and output: the diff.
    const qreal row1 = ToolStepsView::kRowHeight + ToolStepsView::kSpacing + 16;
    EXPECT_TRUE(v.click(QPointF(50, row1)));
    v.layout(700);
    EXPECT_TRUE(v.isOpen("s1"));
    EXPECT_GT(v.height(), h0);
    // A long output: the first 6,000 characters in a box at most 260 high.
    const qreal before = v.height();
    // The third row is the last and still closed, so half a row up from the bottom of the view is
    // its middle, however tall the diff opened above it is.
    const qreal row2 = before - ToolStepsView::kRowHeight / 2;
    EXPECT_TRUE(v.click(QPointF(50, row2)));
    v.layout(700);
    // Opening may add at most the gap and the full box; the 0.01 allows for rounding in the sums.
    EXPECT_LE(v.height() - before, ToolStepsView::kBoxGap + ToolStepsView::kBoxMaxHeight + 0.01);
    // 20 above the bottom of the view lies inside the box just opened, and the wheel returns true
    // only if something there took the scroll.
    EXPECT_TRUE(v.wheel(QPointF(50, v.height() - 20), 0, -100)) << "the box scrolls";
    QImage img(720, int(v.height()) + 10, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    // No pixels are compared: the point is that an open diff and a scrolled box can be drawn at
    // all.
    v.paint(p, QPointF(0, 0), QRectF(img.rect()), 0.5);
}

}  // namespace
