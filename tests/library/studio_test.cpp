// The image studio against the service double, through real input.
#include <QPlainTextEdit>

#include "chat/send_button.h"
#include "design/pill.h"
#include "library/close_button.h"
#include "library/studio_view.h"
#include "library_fixture.h"

using namespace tavlen;

namespace {
// Drives StudioView with real clicks and keys while the service double answers /api/photo/edit.
// The store's showStudio flag opens and closes the view, so tests reach it through openStudio and
// look it up again after reopening. A send makes the view busy until the answer is in; tests then
// compare three places: the view's own state, the requests the double recorded, and the pictures
// in the store's library.
class StudioTest : public LibraryFixture {
protected:
    StudioView* studio() { return visible<StudioView>(); }
    StudioView& openStudio(bool libraryOn = true) {
        openWindow(1180, 780, libraryOn);
        // The view is not created directly: setting the flag asks for it, and turning the event
        // loop lets it appear before studio() searches for it.
        store->setShowStudio(true);
        turn();
        StudioView* s = studio();
        EXPECT_TRUE(s);
        return *s;
    }
    void type(StudioView& s, const QString& text) {
        RealInput::click(s.field());
        // Keys go to whichever widget holds the focus, not straight to the field, so the text
        // arrives only if the click really focused it.
        QTest::keyClicks(QApplication::focusWidget(), text);
        turn();
    }
    // Gives false when the view is still busy after 30 seconds, which callers turn into a failed
    // assertion.
    bool waitIdle(StudioView& s) {
        return QTest::qWaitFor([&] { return !s.busy(); }, 30000);
    }
    QList<RecordedRequest> pictureRequests() const { return svc.requestsTo("POST", "/api/photo/edit"); }
};
}  // namespace

TEST_F(StudioTest, SendsTheTrimmedPromptInTheChosenAspectAndShowsThePicture) {
    svc.on("POST", "/api/photo/edit", pictureAnswer(png(Qt::magenta, 160, 90)));
    StudioView& s = openStudio();
    EXPECT_EQ(QApplication::focusWidget(), s.field());  // the prompt takes the focus at once
    EXPECT_FALSE(s.sendButton()->sendEnabled());
    type(s, "  a red fox  ");
    RealInput::click(s.aspectPill("16:9"));
    EXPECT_TRUE(s.aspectPill("16:9")->active());
    EXPECT_FALSE(s.aspectPill("1:1")->active());
    ASSERT_TRUE(s.sendButton()->sendEnabled());
    RealInput::click(s.sendButton());
    EXPECT_TRUE(s.busy());
    EXPECT_FALSE(s.sendButton()->sendEnabled());
    ASSERT_TRUE(waitIdle(s));

    const QList<RecordedRequest> sent = pictureRequests();
    // An assertion rather than an expectation, because sent[0] below needs the one request to
    // exist.
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject body = sent[0].json();
    EXPECT_EQ(body["prompt"].toString(), "a red fox");
    EXPECT_EQ(body["aspect"].toString(), "16:9");
    EXPECT_EQ(body["model"].toString(), "fast");
    EXPECT_EQ(body["size"].toString(), "1K");
    // Holds for an empty array and for an absent key alike, as toArray yields an empty array for
    // both.
    EXPECT_EQ(body["images"].toArray().size(), 0);

    ASSERT_TRUE(s.result());
    EXPECT_TRUE(s.showsResult());
    // No chat id marks a picture made in the studio; one asked for in a chat carries its chat's
    // id.
    EXPECT_FALSE(s.result()->chatId);
    EXPECT_EQ(ids(), QStringList{s.result()->id});
    EXPECT_EQ(s.prompt(), "  a red fox  ");  // the field keeps what was typed
}

TEST_F(StudioTest, BlankPromptsAndASecondReturnStartNothing) {
    // The slow answer keeps the first drawing in progress while the second Return arrives.
    Answer slow = pictureAnswer(png(Qt::blue), 300);
    svc.on("POST", "/api/photo/edit", slow);
    StudioView& s = openStudio();
    type(s, "   ");
    EXPECT_FALSE(s.sendButton()->sendEnabled());
    RealInput::key(s.field(), Qt::Key_Return);
    EXPECT_FALSE(s.busy());

    // A line break alone enables the button, but there is still nothing to draw.
    s.field()->clear();
    RealInput::key(s.field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(s.prompt(), "\n");
    EXPECT_TRUE(s.sendButton()->sendEnabled());
    RealInput::click(s.sendButton());
    EXPECT_FALSE(s.busy());
    EXPECT_TRUE(pictureRequests().isEmpty());

    // Removes the line break left by the step above, so that the prompt is exactly "cat"
    // afterwards.
    s.field()->clear();
    turn();
    type(s, "cat");
    EXPECT_EQ(s.prompt(), "cat");
    EXPECT_EQ(QApplication::focusWidget(), s.field());
    RealInput::key(s.field(), Qt::Key_Return);
    RealInput::key(s.field(), Qt::Key_Return);
    EXPECT_TRUE(s.busy());
    ASSERT_TRUE(waitIdle(s));
    // Counted only once the view is idle: two Returns were pressed, and the second, coming while
    // the view was busy, must not have added a request.
    EXPECT_EQ(pictureRequests().size(), 1);
}

TEST_F(StudioTest, AFailureKeepsTheEarlierPictureAndSaysWhy) {
    // Queued answers are used in order: the first send gets the green picture, the second the 500.
    svc.queue("POST", "/api/photo/edit", {pictureAnswer(png(Qt::green)), Answer::json(500, R"({"error":"boom"})")});
    StudioView& s = openStudio();
    type(s, "first");
    RealInput::click(s.sendButton());
    ASSERT_TRUE(waitIdle(s));
    // Copied by value, so the first picture's id is still at hand after the second attempt has
    // touched the view's state.
    const Picture first = *s.result();

    // The field keeps its text after a drawing, so this click sends "first" again without typing.
    RealInput::click(s.sendButton());
    ASSERT_TRUE(waitIdle(s));
    // The user reads a general text asking to try again; the service's own word, "boom", is not
    // passed on.
    EXPECT_EQ(s.error(), QString("Не удалось ответить. Попробуйте ещё раз."));
    ASSERT_TRUE(s.result());
    EXPECT_EQ(s.result()->id, first.id);
    EXPECT_TRUE(s.showsResult());

    // Deleted from the library meanwhile: the preview falls back.
    store->library().remove(first);
    turn();
    EXPECT_FALSE(s.showsResult());
}

TEST_F(StudioTest, NoPaidRequestWhileTheLibraryIsOff) {
    // A good answer is ready, so a request that slipped through would be served and recorded; the
    // empty list below therefore means nothing was sent.
    svc.on("POST", "/api/photo/edit", pictureAnswer(png(Qt::red)));
    StudioView& s = openStudio(false);
    type(s, "a boat");
    RealInput::click(s.sendButton());
    turn();
    EXPECT_FALSE(s.busy());
    EXPECT_TRUE(s.error());
    EXPECT_TRUE(pictureRequests().isEmpty());
}

TEST_F(StudioTest, ClosingWhileDrawingStillStoresThePicture) {
    svc.on("POST", "/api/photo/edit", pictureAnswer(png(Qt::red), 300));
    StudioView& s = openStudio();
    type(s, "a lighthouse");
    RealInput::click(s.aspectPill("3:4"));
    RealInput::click(s.sendButton());
    // Closes the view while the delayed answer is still outstanding. From here on the test goes
    // through the store and no longer uses `s`, whose view is on its way out.
    RealInput::click(s.closeButton());
    turn();
    EXPECT_FALSE(store->showStudio());
    // The picture has to reach the library with no studio open, so the library is watched instead
    // of busy().
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->library().items().isEmpty(); }, 30000));
    EXPECT_EQ(store->library().items()[0].prompt, "a lighthouse");

    store->setShowStudio(true);
    turn();
    EXPECT_TRUE(QTest::qWaitFor([&] { return studio() != nullptr; }, 30000));
    StudioView* again = studio();
    ASSERT_TRUE(again);
    // Reopening starts afresh: neither the old prompt nor the chosen 3:4 is carried over, and the
    // stored picture is not offered as a result.
    EXPECT_EQ(again->prompt(), "");
    EXPECT_EQ(again->aspect(), "1:1");
    EXPECT_FALSE(again->busy());
    EXPECT_FALSE(again->result());
}

// A picture asked for inside a chat lands in the library under that chat,
// and the page counts and captions it as the chat's.
TEST_F(StudioTest, AChatPictureJoinsTheLibraryUnderItsChat) {
    svc.on("POST", "/api/photo/edit", pictureAnswer(png(Qt::darkGreen)));
    openWindow();
    store->newChat();
    turn();
    store->makePicture("  a green field  ", QString("4:3"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->library().items().isEmpty(); }, 30000));
    const QList<RecordedRequest> sent = pictureRequests();
    ASSERT_EQ(sent.size(), 1);
    // The prompt is trimmed on this route too, although it never passes through the studio's
    // field.
    EXPECT_EQ(sent[0].json()["prompt"].toString(), "a green field");
    EXPECT_EQ(sent[0].json()["aspect"].toString(), "4:3");
    const Picture made = store->library().items()[0];
    ASSERT_TRUE(made.chatId);

    LibraryPage& p = showLibrary();
    EXPECT_EQ(p.filterPill("chat")->countText(), "1");
    EXPECT_EQ(p.filterPill("studio")->countText(), "0");
    RealInput::click(p.filterPill("chat"));
    ASSERT_EQ(p.grid()->pictures().size(), 1);
    EXPECT_EQ(p.grid()->pictures()[0].id, made.id);
}
