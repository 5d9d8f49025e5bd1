// The connector sheet over the real window: its rows for each kind of
// connector, token and sign-in, a new custom server, and the stored
// connector's switch, check and disconnect.
#include <QTimer>

#include "design/btn.h"
#include "design/t_field.h"
#include "design/t_switch.h"
#include "design/text_block.h"
#include "ext_fixture.h"
#include "extensions/card_shell.h"
#include "extensions/connector_sheet.h"
#include "extensions/connectors_grid.h"
#include "extensions/danger_link.h"
#include "extensions/ext_store.h"
#include "service/auth_flow.h"
#include "service/translation.h"

namespace {

// Tests share one path: a card is clicked in the real window, the sheet is driven by clicks and
// keys, and the result is read from the notices, from the requests the double recorded and from
// the page's store. A sign-in also needs browser() to be called first, on the Store in use at that
// moment.
class ConnSheet : public ExtFixture {
protected:
    // Gives null when the page, its grid or a visible and enabled sheet is not there, so callers
    // assert the result before using it. It also fills `page`, which later checks read. The id is
    // that of a card, and "+mcp" is the card for a new server.
    ConnectorSheet* openSheet(const QString& id, int width = 1180) {
        page = open(width, "connectors");
        if (!page || !page->connectors()) return nullptr;
        click(page->connectors()->card(id));
        return sheet<ConnectorSheet>();
    }
    // The browser of the sign-in: it comes back with a code, or is given up.
    void browser(bool comesBack) {
        // The opener belongs to the auth object of the current Store, so a test that makes a new
        // Store has to call browser() again.
        store->auth().opener = [this, comesBack](const QUrl& url) {
            opened << url;
            // The zero timer lets the opener return before the sign-in is answered, as a real
            // browser would. The Store is the timer's context object, so a pending answer is
            // dropped if the Store is destroyed first.
            QTimer::singleShot(0, store.get(), [this, comesBack] {
                if (comesBack)
                    store->auth().deliver(QUrl("tavlen://oauth?n=code"));
                else
                    store->auth().cancel();
            });
            return true;
        };
    }
    ExtensionsPage* page = nullptr;
    // Addresses handed to the browser, in order, so a test can count how often a sign-in reached
    // that step.
    QList<QUrl> opened;
};

}  // namespace

TEST_F(ConnSheet, TelegramTakesATokenAndItsExtraFieldUnderItsOwnKey) {
    // A record that is already stored: enabled, connected, with two tools and a chat_id. The 42
    // must show up in the extra field, and the two tools give the number in the notice after the
    // save.
    ext->records["telegram"] = record("telegram", "connector", true, true, 2, {{"chat_id", "42"}});
    ConnectorSheet* s = openSheet("telegram");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->title(), "Telegram");
    EXPECT_FALSE(s->signInButton());
    ASSERT_TRUE(s->tokenField() && s->extraField() && s->saveButton() && s->helpLine());
    EXPECT_EQ(s->extraField()->text(), "42");
    EXPECT_FALSE(s->saveButton()->disabled());  // the extra field alone may be saved for a stored record
    // The spaces around the token are typed on purpose: the request must carry "123:AA" without
    // them.
    type(s->tokenField()->editor(), "  123:AA  ");
    click(s->extraField()->editor());
    // Selecting the old text makes the typing replace it. type() is then told not to click,
    // because a click would drop the selection and 777 would be added to the 42 instead of
    // replacing it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    type(s->extraField()->editor(), "777", false);
    click(s->saveButton());
    ASSERT_TRUE(toastIs(L("Connected · {n} tools", {{"n", "2"}}), true));
    // value(0) gives an empty request instead of going out of range when no PUT was made, so the
    // checks below fail without a crash.
    const RecordedRequest put = svc.requestsTo("PUT", "/api/extensions/telegram").value(0);
    EXPECT_EQ(put.json()["token"].toString(), "123:AA");
    // The whole object is compared, so the token must stay beside `data` and not inside it.
    EXPECT_EQ(put.json()["data"].toObject(), (QJsonObject{{"chat_id", "777"}}));
    // A saved token does not stay in its field.
    EXPECT_EQ(s->tokenField()->text(), "");
    shoot("connector-sheet-telegram-dark-1180");
}

TEST_F(ConnSheet, ReportsWhatTheServiceSaysOfASavedToken) {
    // The hook changes the connector record that the double answers with. The PUT itself succeeds
    // here, and the bad news is only in the record's data.
    ext->onConnector = [](QJsonObject& r) { r.insert("data", QJsonObject{{"needs_auth", true}}); };
    ConnectorSheet* s = openSheet("postgres");
    ASSERT_TRUE(s && s->tokenField());
    // Postgres has no record yet, so with an empty token there is nothing to save. The Telegram
    // sheet above differs because its record is stored.
    EXPECT_TRUE(s->saveButton()->disabled());
    type(s->tokenField()->editor(), "postgres://u@h/db");
    click(s->saveButton());
    EXPECT_TRUE(toastIs(L("The service did not accept the token"), false));
    // An error in the data is a different outcome from needs_auth: the notice says the token was
    // saved, and the error's own text goes into the notice's detail.
    ext->onConnector = [](QJsonObject& r) { r.insert("data", QJsonObject{{"error", "timeout"}}); };
    type(s->tokenField()->editor(), "postgres://u@h/db");
    // The toast comes before the save has ended; a click before then is not taken.
    ASSERT_TRUE(waitUntil([&] { return !s->saveButton()->disabled(); }));
    click(s->saveButton());
    ASSERT_TRUE(toastIs(L("Saved, but the service does not answer yet"), false));
    EXPECT_EQ(toasts.last()->detail.value_or(""), "timeout");
}

TEST_F(ConnSheet, ACatalogConnectorIsStoredThenSignedIn) {
    browser(true);
    ConnectorSheet* s = openSheet("notion");
    ASSERT_TRUE(s && s->signInButton());
    EXPECT_EQ(s->signInButton()->title(), L("Sign in with {name}", {{"name", "Notion"}}));
    click(s->signInButton());
    ASSERT_TRUE(toastIs(L("{name} connected", {{"name", "Notion"}}), true));
    // Comparing the whole body proves that the first store sends just the kind and the switch,
    // with no token and no data. The sign-in comes after it and needs the record to exist.
    EXPECT_EQ(svc.requestsTo("PUT", "/api/extensions/notion").value(0).json(),
              (QJsonObject{{"kind", "connector"}, {"enabled", true}}));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(page->ext().item("notion")->connected);  // reloaded after the sign-in
    EXPECT_FALSE(s->isBusy());
}

// A sign-in still under way when the window and its Store go (the end of a
// run, or of a test) touches neither when its reply comes: before the
// browser, after a failure, or after the sign-in.
TEST_F(ConnSheet, AnActionThatOutlivesTheWindowAndTheStoreTouchesNeither) {
    struct Case {
        const char* name;
        Answer put;
    };
    // The two replies lead down different paths once the window is gone: a stored record would go
    // on to the sign-in, a refusal would go on to report the failure.
    const Answer stored = Answer::json(200, record("notion", "connector", true));
    const Answer refused = Answer::json(503, QByteArray(R"({"error":"unavailable"})"));
    Answer held;
    // The double takes the request but sends nothing until answerHeld(), which leaves time to
    // destroy the window and the Store in between.
    held.stallBeforeHead = true;
    for (const Case& c : {Case{"stored", stored}, Case{"refused", refused}}) {
        SCOPED_TRACE(c.name);
        // The first pass ends with the Store destroyed, so the second needs a new one, and
        // browser() must then set the opener on it.
        if (!store) store = std::make_unique<Store>();
        browser(true);
        svc.on("PUT", "/api/extensions/notion", held);
        ConnectorSheet* s = openSheet("notion");
        ASSERT_TRUE(s && s->signInButton());
        click(s->signInButton());
        ASSERT_TRUE(s->isBusy());
        // The request must have reached the double before anything is destroyed, otherwise there
        // would be no held reply to deliver late.
        ASSERT_TRUE(waitUntil([&] { return !svc.requestsTo("PUT", "/api/extensions/notion").isEmpty(); }));
        // The window was built on the Store, so it has to go first. From here `page` and `s`
        // dangle and must not be used until openSheet() sets the page again.
        root.reset();
        store.reset();
        // The reply arrives only now, and the work ends on its own.
        svc.answerHeld(c.put);
        // Something that must not happen gives no signal to wait for, so a fixed time is allowed
        // for the late reply to be handled. Deferred deletions are then run inside this pass, so
        // their effects show under the right case name.
        QTest::qWait(400);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Asking for the sign-in address is the step after a successful store. With the window
        // gone it must not be sent, not even when the reply was a 200.
        EXPECT_TRUE(svc.requestsTo("GET", "/api/extensions/notion/oauth/start").isEmpty());
        // Without this the wait for the PUT in the second pass would be met at once by the request
        // of the first.
        svc.clearRequests();
    }
}

TEST_F(ConnSheet, ANewServerNeedsAnHttpsAddressAndReusesItsRecordAfterACancel) {
    browser(false);
    ConnectorSheet* s = openSheet("+mcp");
    ASSERT_TRUE(s && s->nameField() && s->urlField() && s->signInButton() && s->noAuthButton());
    EXPECT_EQ(s->title(), L("Your MCP server"));
    EXPECT_EQ(s->signInButton()->kind(), BtnKind::primary);
    EXPECT_EQ(s->noAuthButton()->kind(), BtnKind::outline);
    // One address for each way to fail: blank, the wrong scheme, no scheme, and https without a
    // host.
    for (const char* bad : {"   ", "http://tools.example/mcp", "tools.example/mcp", "https:///mcp"}) {
        click(s->urlField()->editor());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        type(s->urlField()->editor(), bad, false);
        EXPECT_TRUE(s->signInButton()->disabled()) << bad;
        EXPECT_TRUE(s->noAuthButton()->disabled()) << bad;
        // The field says why, once something is typed.
        const bool typed = !QString(bad).trimmed().isEmpty();
        // Blank input disables both buttons but shows no error: three spaces trim to nothing, so
        // `typed` is false. The other three addresses show the text.
        EXPECT_EQ(s->urlError()->isVisible(), typed) << bad;
        // The Russian text is written out instead of going through L(), so a change of the
        // translation is noticed too.
        if (typed) EXPECT_EQ(s->urlError()->text(), "Адрес должен начинаться с https://");
    }
    click(s->urlField()->editor());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    type(s->urlField()->editor(), "https://tools.example/mcp", false);
    EXPECT_FALSE(s->signInButton()->disabled());
    EXPECT_FALSE(s->urlError()->isVisible());
    shoot("connector-sheet-new-dark-1180");

    click(s->signInButton());
    // A cancelled sign-in shows no notice, so the end of the busy state is the only thing to wait
    // for.
    ASSERT_TRUE(waitUntil([&] { return !s->isBusy(); }));
    EXPECT_FALSE(store->toast());  // a cancelled sign-in is quiet
    // The server is stored before the browser opens, so its record outlives the cancel. Its id is
    // kept to compare with the next attempt.
    ASSERT_EQ(ext->records.size(), 1);
    const QString first = ext->records.firstKey();
    EXPECT_TRUE(first.startsWith("mcp-"));

    // The next attempt, here without a sign-in, stores into the same record.
    click(s->noAuthButton());
    ASSERT_TRUE(waitUntil([&] { return !page->openConnector(); }));
    // A second key here would mean that the retry had made up a new id and left the first record
    // behind.
    EXPECT_EQ(ext->records.keys(), QStringList{first});
    // Both attempts wrote to this path, so last() picks the one without a sign-in. A missing token
    // also reads as "", so the check holds whether the key is absent or empty.
    const QJsonObject body = svc.requestsTo("PUT", ("/api/extensions/" + first).toUtf8()).last().json();
    EXPECT_EQ(body["data"].toObject()["url"].toString(), "https://tools.example/mcp");
    EXPECT_EQ(body["token"].toString(), "");
}

TEST_F(ConnSheet, AStoredServerWithASlashSignsInUnderOneSegment) {
    browser(true);
    // Unescaped, the slash in this id would split the path in two. The requests below must carry
    // it as %2F.
    ext->records["team/srv"] = record("team/srv", "connector", true, false, 0, {{"url", "https://t.example/mcp"}});
    ConnectorSheet* s = openSheet("team/srv");
    ASSERT_TRUE(s && s->signInButton());
    EXPECT_EQ(s->urlField()->text(), "https://t.example/mcp");
    click(s->signInButton());
    // The record holds an address but no name, so the notice falls back to the general words for a
    // server.
    ASSERT_TRUE(toastIs(L("{name} connected", {{"name", L("MCP server")}}), true));
    EXPECT_EQ(svc.requestsTo("GET", "/api/extensions/team%2Fsrv/oauth/start").size(), 1);
    EXPECT_EQ(svc.requestsTo("PUT", "/api/extensions/team%2Fsrv").size(), 0);  // a stored one is not stored again
}

TEST_F(ConnSheet, AStoredConnectorShowsItsToolsAndErrorAndIsCheckedAndDisconnected) {
    // The error is the number 7, not a text, and the box must show all the same.
    ext->records["web"] = record("web", "connector", true, true, 3, {{"error", 7}});
    ConnectorSheet* s = openSheet("web");
    ASSERT_TRUE(s && s->onSwitch() && s->toolsHeader() && s->checkButton() && s->disconnectButton());
    EXPECT_FALSE(s->noAuthButton());  // connected
    EXPECT_TRUE(s->errorBox());
    // The tool list starts folded: no rows until its header is clicked, then one for each of the
    // three tools.
    EXPECT_EQ(s->toolRows(), 0);
    click(s->toolsHeader());
    EXPECT_EQ(sheet<ConnectorSheet>()->toolRows(), 3);
    shoot("connector-sheet-web-dark-1180");

    ext->failing << "POST web";
    // The sheet is looked up again for each step, so the test does not depend on the first pointer
    // outliving the reloads.
    click(sheet<ConnectorSheet>()->checkButton());
    EXPECT_TRUE(toastIs(QString::fromUtf8("Сервис недоступен"), false));  // a refused check is no "Updated"
    ext->failing.clear();
    click(sheet<ConnectorSheet>()->checkButton());
    EXPECT_TRUE(toastIs(L("Updated"), true));

    ext->failing << "PUT web";
    click(sheet<ConnectorSheet>()->onSwitch());
    EXPECT_TRUE(toastIs(QString::fromUtf8("Сервис недоступен"), false));
    // The refused write leaves the record enabled, as it was before the click.
    EXPECT_TRUE(page->ext().item("web")->enabled);

    // Writes to this record are still set to fail, so the disconnect has to work without a PUT. On
    // success the record goes and the sheet closes.
    click(sheet<ConnectorSheet>()->disconnectButton());
    EXPECT_TRUE(toastIs(L("Disconnected"), true));
    EXPECT_FALSE(page->ext().item("web"));
    EXPECT_TRUE(waitUntil([&] { return !page->openConnector(); }));
}

TEST_F(ConnSheet, AnEmptyServiceListLeavesOnlyTheNote) {
    // The service lists github with no way to connect. The card is still there to click, but the
    // sheet has nothing to offer: no sign-in, no token and no connecting without either.
    ext->catalog = QJsonObject{{"github", QJsonObject{{"auth", QJsonArray()}}}};
    ConnectorSheet* s = openSheet("github");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->note());
    EXPECT_FALSE(s->signInButton());
    EXPECT_FALSE(s->saveButton());
    EXPECT_FALSE(s->noAuthButton());
}

TEST(ConnSheetAddress, OnlyAbsoluteHttpsWithAHost) {
    EXPECT_TRUE(ConnectorSheet::usableAddress(" https://a.example/mcp "));
    for (const char* bad : {"", "http://a.example", "ftp://a.example", "https://", "a.example", "javascript:x"})
        EXPECT_FALSE(ConnectorSheet::usableAddress(bad)) << bad;
}
