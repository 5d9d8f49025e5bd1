// The setup checker as the user meets it: typed fields, the check button,
// the verdict lines, the correct address and the live key test against the
// loopback service double.
#include <QNetworkCookie>

#include "connect/setup_check_view.h"
#include "design/paint_log.h"
#include "connect_fixture.h"
#include "service/cookie_jar.h"
#include "support/shared_state.h"

namespace {

// The view gets this address and the models URL as separate arguments, so verdicts name this host
// while the live request goes to the loopback double.
const QString kOrigin = "https://api.tavlen.example";
const QString kKey = "tv_live_0123456789abcdef";

}  // namespace

// The helpers follow one path: build a View, type into its fields, click the check button, then
// read result() for the verdict on the typed text and live() for the key test. The verdict can be
// read right after the click; the live line changes later, so tests wait for it.
class SetupCheckTest : public ConnectFixture {
protected:
    struct View {
        QWidget root;
        // Owned by root as its child widget, so it goes when root does and is never deleted here.
        SetupCheckView* view;
        View(Store& store, const QUrl& models, int width = 900, const QString& wire = "anthropic") {
            root.resize(width, 600);
            // The width is set before the view is constructed, so the constructor already finds
            // it; FieldsStackBelow768 also covers the opposite order.
            Breakpoints::set(&root, width);
            view = new SetupCheckView(wire, kOrigin, store, &root);
            view->setModelsUrl(models);
            view->setGeometry(0, 0, width, 600);
            root.show();
            settle();
        }
        // Typed key by key; letters outside ASCII arrive as text of an unnamed key.
        void type(TField* f, const QString& text) {
            f->editor()->setFocus();
            for (const QChar c : text) {
                if (c.unicode() < 0x80)
                    QTest::keyClick(f->editor(), c.toLatin1());
                else
                    QTest::sendKeyEvent(QTest::Click, f->editor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
            settle();
        }
        // Empty while there is no live test, so a missing line and a line with text can be
        // compared alike.
        QString liveText() const { return view->live() ? view->live()->second : QString(); }
    };
    // The absolute path replaces any path of the double's origin and keeps its host and port.
    QUrl models() const { return svc.origin().resolved(QUrl("/v1/models")); }
};

TEST_F(SetupCheckTest, ButtonWaitsForSomethingTyped) {
    View v(*store, models());
    EXPECT_TRUE(v.view->checkButton()->disabled());
    // Clicking the disabled button must leave result() empty.
    click(v.view->checkButton());
    EXPECT_FALSE(v.view->result());
    v.type(v.view->addressField(), "x");
    EXPECT_FALSE(v.view->checkButton()->disabled());
    EXPECT_TRUE(v.view->keyField()->editor()->echoMode() == QLineEdit::Password);
}

TEST_F(SetupCheckTest, FieldsStackBelow768) {
    // 767 and 768 are the two sides of the breakpoint: at 767 the key field lies below the address
    // field, at 768 both share one y.
    View narrow(*store, models(), 767);
    EXPECT_GT(narrow.view->keyField()->y(), narrow.view->addressField()->y());
    // Built on its own and placed in a narrow window afterwards.
    QWidget narrowWindow;
    narrowWindow.resize(500, 600);
    Breakpoints::set(&narrowWindow, 500);
    auto* later = new SetupCheckView("openai", kOrigin, *store);
    // Built without a parent, the view has no window to take a width from, so it must lay itself
    // out anew here. From now on narrowWindow owns it.
    later->setParent(&narrowWindow);
    later->setGeometry(0, 0, 500, 600);
    narrowWindow.show();
    settle();
    EXPECT_GT(later->keyField()->y(), later->addressField()->y());
    View wide(*store, models(), 768);
    EXPECT_EQ(wide.view->keyField()->y(), wide.view->addressField()->y());
}

TEST_F(SetupCheckTest, WrongAddressOffersTheCorrectOneToCopy) {
    // With "openai" the correct address ends in /v1; the default "anthropic" accepts the bare
    // origin, as AllRightShowsOneLineAndNoAddress shows.
    View v(*store, models(), 900, "openai");
    v.type(v.view->addressField(), "api.tavlen.example/");
    v.type(v.view->keyField(), "sk-abc");
    click(v.view->checkButton());
    ASSERT_TRUE(v.view->result());
    EXPECT_EQ(v.view->result()->findings.size(), 3);  // vendor key, no scheme, no /v1
    EXPECT_FALSE(v.view->live());                     // not our key: no live test
    EXPECT_EQ(svc.requests().size(), 0);
    ASSERT_TRUE(v.view->addressLink()->isVisible());
    click(v.view->addressLink());
    EXPECT_EQ(clipboard(), kOrigin + "/v1");
}

TEST_F(SetupCheckTest, AWrongSiteIsNamedAsTyped) {
    View v(*store, models());
    // QUrl lowercases a host, so the capitals expected below survive only if the message takes the
    // host from the typed text. The port stays; scheme and path are dropped.
    v.type(v.view->addressField(), "https://API.Example.COM:8080/v1");
    v.type(v.view->keyField(), "sk-abc");
    click(v.view->checkButton());
    ASSERT_TRUE(v.view->result());
    // What the view paints, as the paint log hears it.
    const PaintLogGuard paintLogBack;
    PaintLog::setOn(true);
    // grab() paints synchronously, so the texts are in the log by the next line.
    v.root.grab();
    QStringList shown;
    for (const PaintLog::Text& t : PaintLog::takeTexts()) shown << t.text;
    PaintLog::setOn(false);
    const QString want = "Не тот сайт: API.Example.COM:8080. Адрес API — api.tavlen.example.";
    EXPECT_TRUE(shown.contains(want)) << shown.join(" | ").toStdString();
}

TEST_F(SetupCheckTest, AllRightShowsOneLineAndNoAddress) {
    svc.on("GET", "/v1/models", Answer::json(200, R"({"data":[]})"));
    View v(*store, models());
    v.type(v.view->addressField(), kOrigin);
    v.type(v.view->keyField(), kKey);
    click(v.view->checkButton());
    // The single finding is the all-right line itself, so a clean check gives one entry, not none.
    EXPECT_EQ(v.view->result()->findings.size(), 1);
    EXPECT_FALSE(v.view->addressLink()->isVisible());
}

TEST_F(SetupCheckTest, LiveTestSendsOnlyTheKeyAndReadsTheStatus) {
    // The service's session must not ride along with the typed key.
    API::shared().setKey(QString("tv_live_signedinkeysignedin"));
    QNetworkCookie c("session", "secret");
    c.setDomain("127.0.0.1");
    c.setPath("/");
    API::session()->cookieJar()->insertCookie(c);
    const struct {
        Answer answer;
        bool ok;
        QString text;
    } cases[] = {
        {Answer::json(200, R"({"data":[]})"), true, L("The key works: Tavlen accepted it.")},
        {Answer::json(401, R"({"error":"unauthorized"})"), false,
         L("Tavlen does not know this key: it was deleted, merged into another one or copied with a mistake.")},
        {Answer::json(403, R"({})"), false, L("Tavlen answered {n}: try again in a minute.", {{"n", 403}})},
        // A redirect to another origin is not followed.
        {Answer::redirect(302, "http://example.invalid/v1/models"), false,
         L("Tavlen answered {n}: try again in a minute.", {{"n", 302}})},
    };
    for (const auto& c : cases) {
        // Without this, waitForRequests(1) would be met by the previous case's request, and
        // first() would return that one.
        svc.clearRequests();
        // Held until the line has been seen, however slow the machine.
        Answer held;
        held.stallBeforeHead = true;
        svc.on("GET", "/v1/models", held);
        View v(*store, models());
        // The expected header holds "Bearer " once, so the view must strip both the spaces and the
        // pasted prefix before sending.
        v.type(v.view->keyField(), "  Bearer " + kKey);
        click(v.view->checkButton());
        EXPECT_EQ(v.liveText(), L("Checking the key on the server…"));
        // The pending line also carries true, so the flag alone cannot tell waiting from success;
        // the wait below compares the text instead.
        EXPECT_TRUE(v.view->live()->first);
        ASSERT_TRUE(svc.waitForRequests(1));
        svc.answerHeld(c.answer);
        ASSERT_TRUE(waitUntil([&] { return v.liveText() != L("Checking the key on the server…"); }));
        EXPECT_EQ(v.view->live()->first, c.ok) << c.text.toStdString();
        EXPECT_EQ(v.liveText(), c.text);
        ASSERT_GE(svc.requests().size(), 1);
        const RecordedRequest& r = svc.requests().first();
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.path, "/v1/models");
        EXPECT_EQ(r.header("Authorization"), "Bearer " + kKey.toUtf8());
        EXPECT_FALSE(r.hasHeader("Cookie"));
    }
    API::shared().setKey(std::nullopt);
}

TEST_F(SetupCheckTest, NoConnectionAndKeysThatAreNotTested) {
    View down(*store, QUrl("http://127.0.0.1:1/v1/models"));
    down.type(down.view->keyField(), kKey);
    click(down.view->checkButton());
    ASSERT_TRUE(waitUntil([&] { return down.view->live() && !down.view->live()->first; }));
    EXPECT_EQ(down.liveText(), L("No connection to Tavlen from this browser."));

    // The first key hides a Cyrillic "а" among Latin letters, the second ends in a Cyrillic word.
    // Both have the right prefix, yet one non-ASCII letter is enough to rule out the live test.
    for (const QString key : {QString("tv_live_0123456789аbcdef"), QString("tv_live_ключ")}) {
        View v(*store, models());
        v.type(v.view->keyField(), key);
        click(v.view->checkButton());
        EXPECT_FALSE(v.view->live()) << key.toStdString();
    }
    EXPECT_EQ(svc.requests().size(), 0);
    EXPECT_TRUE(SetupCheckView::qualifies("tv_live_"));  // too short, still tested live
}

TEST_F(SetupCheckTest, AnswerOfAnEarlierPressIsDropped) {
    Answer slow = Answer::json(200, R"({"data":[]})");
    slow.headDelayMs = 400;
    // Answers are handed out in order of arrival: the first press gets the delayed 200, the second
    // the immediate 401.
    svc.queue("GET", "/v1/models", {slow, Answer::json(401, "{}")});
    View v(*store, models());
    v.type(v.view->keyField(), kKey);
    click(v.view->checkButton());
    // The first request must reach the double before the second press, or the two could swap
    // answers.
    ASSERT_TRUE(svc.waitForRequests(1));
    click(v.view->checkButton());
    // The pending line's flag is true, so this holds only once the 401 has been shown.
    ASSERT_TRUE(waitUntil([&] { return v.view->live() && !v.view->live()->first; }));
    ASSERT_TRUE(svc.waitForRequests(2));
    // 600 ms outlasts the 400 ms delay even when counted from here.
    QTest::qWait(600);  // the slow success arrives now and must change nothing
    EXPECT_FALSE(v.view->live()->first);
}
