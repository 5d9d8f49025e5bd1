// A reader's place while an answer streams in the real window: wheel notches
// sent through the window while the reveal types the answer out move the
// view up, and the reveal's own growth never brings it back; a streamed
// piece pulls it down only from near the end, and "Вниз" brings the end
// back, after which the answer is followed again. The stream comes from the
// service double and stops at known pieces; the reveal runs on the
// animation clock, stepped by hand.
#include <QJsonDocument>
#include <QJsonObject>
#include <QWheelEvent>

#include "chat/message_row.h"
#include "chat/transcript.h"
#include "shell/shell_fixture.h"
#include "support/real_input.h"
#include "window/app_root.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

QByteArray streamedText(const QString& text) {
    const QJsonObject delta{
        {"type", "content_block_delta"}, {"index", 0}, {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}};
    return "data: " + QJsonDocument(delta).toJson(QJsonDocument::Compact) + "\n\n";
}

// Paragraphs of plain text, about `chars` characters: several screens.
QString paragraphs(int chars) {
    QString s;
    for (int i = 1; s.size() < chars; ++i)
        s += QStringLiteral(
                 "Абзац %1. Этот текст нужен, чтобы ответ был длинным и занимал много строк, "
                 "а читатель мог листать его колесом, пока ответ ещё печатается.\n\n")
                 .arg(i);
    return s;
}

class TranscriptWheel : public ShellFixture {
protected:
    AnimClockGuard animBack;
    void SetUp() override {
        ShellFixture::SetUp();
        svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5,"scope":"u1"})")));
        svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"data":[]})")));
        svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
        svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":""})")));
        svc.onPrefix("PUT", "/api/chats/", [](const RecordedRequest&) { return Answer::json(200, "{}"); });
        // The answer stops after its long first piece; the test lets the
        // next pieces come one at a time.
        Answer answer = Answer::stream({streamedText(kFirst), streamedText(kSecond), streamedText(kThird),
                                        "data: {\"type\":\"message_stop\"}\n\n"});
        answer.stallAfterChunk = 0;
        svc.on("POST", "/api/messages", answer);
        QCoro::waitFor(store->start());
        root = std::make_unique<AppRoot>(*store);
        root->resize(1180, 780);
        root->show();
        settle();
        AnimClock::setInstant(false);
        AnimClock::setManualTime(100.0);
    }
    void TearDown() override {
        root.reset();
        AnimClock::setManualTime(std::nullopt);
        AnimClock::setInstant(true);
        ShellFixture::TearDown();
    }

    QString lastText() const { return store->messages().isEmpty() ? QString() : store->messages().last().text; }
    // One frame of the animation clock, a little over the reveal's 16 ms
    // step so that every frame takes at least one.
    static void frame() {
        AnimClock::advance(0.017);
        RealInput::turn();
    }
    // One notch of a mouse wheel turned away from the user (the view goes
    // up), given to the window over the middle of `over`, as the desktop
    // gives it: the window hands it to the widget under the point.
    static void wheelUp(QWidget* over) {
        QWidget* top = over->window();
        const QPoint at = RealInput::inWindow(over, over->rect().center());
        QWheelEvent e(QPointF(at), QPointF(top->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(RealInput::windowOf(top), &e);
        RealInput::turn();
    }
    QWidget* jump(Transcript& t) const {
        for (QWidget* w : t.findChildren<QWidget*>())
            if (w->accessibleName() == QStringLiteral("Вниз")) return w;
        return nullptr;
    }

    const QString kFirst = paragraphs(12000);
    const QString kSecond = QStringLiteral("\n\nВторая часть ответа. ").repeated(8);
    const QString kThird = QStringLiteral("\n\nТретья часть ответа. ").repeated(8);
    std::unique_ptr<AppRoot> root;
};

TEST_F(TranscriptWheel, TheRevealNeverUndoesTheReadersScroll) {
    store->setDraft(QStringLiteral("Расскажи подробно"));
    store->send();
    ASSERT_TRUE(settleUntil([&] { return lastText() == kFirst && svc.stalledConnections() == 1; }));
    QPointer<Transcript> t = root->findChild<Transcript*>();
    ASSERT_TRUE(t);
    MessageRow* answer = t->row(store->messages().last().id);
    ASSERT_TRUE(answer);

    // Without the wheel the view follows the answer as it is typed out,
    // past the page's cross-fade and the scroll to the new message.
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_TRUE(t->revealing()) << "the answer is still being typed out";
    ASSERT_GT(t->contentHeight(), t->viewport()->height() + 1000) << "the answer runs past the view";
    EXPECT_NEAR(t->distance(), 0, 0.5) << "the view followed the reveal";

    // Ten notches, each followed by a step of the reveal: the reader's
    // place stays where the wheel left it.
    for (int notch = 1; notch <= 10; ++notch) {
        SCOPED_TRACE(notch);
        ASSERT_TRUE(t->revealing());
        const qreal before = t->scrollTop();
        wheelUp(t->viewport());
        EXPECT_NEAR(t->scrollTop(), before - 60, 0.5) << "one notch is 60 px";
        const qreal left = t->scrollTop();
        const qint64 shown = answer->revealedChars();
        frame();
        ASSERT_GT(answer->revealedChars(), shown) << "the reveal stepped";
        EXPECT_EQ(t->scrollTop(), left) << "the reveal pulled the view back";
    }
    EXPECT_GE(t->distance(), 600);
    EXPECT_TRUE(t->jumpShown());
    ASSERT_TRUE(jump(*t) && jump(*t)->isVisible());

    // The next piece comes while the reader is far from the end: the view
    // stays, while the piece is received and while it is typed out.
    const qreal reading = t->scrollTop();
    svc.resumeStalled(1);
    ASSERT_TRUE(settleUntil([&] { return lastText() == kFirst + kSecond; }));
    EXPECT_EQ(t->scrollTop(), reading);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(t->scrollTop(), reading);
    EXPECT_TRUE(t->jumpShown());

    // "Вниз" brings the end back; from there the view follows again.
    for (int i = 0; i < 20; ++i) frame();  // the button has faded in
    RealInput::click(jump(*t));
    for (int i = 0; i < 40; ++i) frame();  // the half-second scroll
    EXPECT_NEAR(t->distance(), 0, 0.5);
    EXPECT_FALSE(t->jumpShown());
    svc.resumeStalled();
    ASSERT_TRUE(settleUntil([&] { return !store->running(); }));
    EXPECT_EQ(lastText(), kFirst + kSecond + kThird);
    for (int i = 0; i < 200 && t->revealing(); ++i) frame();
    EXPECT_FALSE(t->revealing());
    EXPECT_NEAR(t->distance(), 0, 0.5) << "the end of the answer is in view";
}

}  // namespace
