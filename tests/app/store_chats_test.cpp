/*
 * Drives the store's chat list against the service double: a test scripts the answers, calls the
 * store, and then reads the list, the open chat and the notices. The list is filled through a real
 * load, while session().hold() opens a chat without any request. A rename shows at once and is
 * taken back if refused, whereas a deletion shows only after the service agreed, so the tests look
 * at different moments. That no request was made can only be seen after the event loop has run for
 * a while, because loads are queued.
 */
#include "store_fixture.h"

#include <QSignalSpy>

#include "engine/cancel_flag.h"
#include "engine/chat_session.h"
#include "service/translation.h"

using namespace tavlen;

namespace {

// Runs the event loop for `ms` milliseconds.
void waitMs(int ms) {
    // The condition never holds, so the wait lasts its full time while queued calls and replies
    // are still handled.
    waitUntil([] { return false; }, ms);
}

class StoreChats : public StoreFixture {
protected:
    // Keeps order and duplicates, so comparing the result checks the sorting and the number of
    // chats too.
    QStringList ids() {
        QStringList out;
        for (const ChatMeta& c : store->chats()) out << c.id;
        return out;
    }
    // Returns only when the load has finished, so the list can be read on the next line.
    void list(const QByteArray& items) {
        serveChats(items);
        QCoro::waitFor(store->loadChats());
    }
};

}  // namespace

TEST_F(StoreChats, TheListIsNewestFirstAndStable) {
    list(R"([{"id":"n1","title":"a"},{"id":"five","title":"b","updatedAt":5},)"
         R"({"id":"ten","title":"c","updatedAt":10,"createdAt":1},{"id":"n2","title":"d"},)"
         R"({"id":"five2","title":"e","updatedAt":5}])");
    // Chats with updatedAt come first, 10 before 5; the two with 5 keep the order they were sent
    // in, and so do the two without a time at the end. The createdAt of 1 does not pull "ten"
    // down.
    EXPECT_EQ(ids(), (QStringList{"ten", "five", "five2", "n1", "n2"}));
}

TEST_F(StoreChats, AFailedLoadKeepsTheList) {
    list(R"([{"id":"a","title":"A"}])");
    // Three ways to fail: a server error, a refused key, and a 200 whose item has a number for an
    // id and no title. The last must be rejected as a whole and not leave a half-read list.
    for (const Answer& a :
         {Answer::json(500, "{}"), Answer::json(401, "{}"), Answer::json(200, R"({"items":[{"id":1}]})")}) {
        svc.on("GET", "/api/chats", a);
        QCoro::waitFor(store->loadChats());
        EXPECT_EQ(ids(), QStringList{"a"});
    }
    EXPECT_FALSE(store->toast());
    // A 401 met while loading the list does not sign the user out, and none of the failures raises
    // a notice.
    EXPECT_NE(store->phase(), Store::Phase::signedOut);
}

TEST_F(StoreChats, NewChatCancelsTheTurnAndEmptiesTheChat) {
    auto turn = std::make_shared<CancelFlag>();
    store->session().track(turn);
    // The chat is filled with an id, an entry, a title, messages and an error first, so that
    // finding them empty later is the work of newChat.
    store->session().hold(QString("c1"), {QJsonObject{{"id", "x"}}}, "T");
    store->setMessages({Message{}});
    store->setError(QString("e"));
    store->setDraft("keep me");
    store->setShowMenu(true);
    store->setPage(Page::faq);
    const int focus = store->focusComposer();
    store->newChat();
    EXPECT_TRUE(turn->isCancelled());
    EXPECT_EQ(store->session().task(), turn);  // the handle itself is not cleared
    EXPECT_FALSE(store->session().currentId());
    EXPECT_FALSE(store->selection());
    EXPECT_TRUE(store->session().rawEntries().isEmpty());
    EXPECT_TRUE(store->messages().isEmpty());
    EXPECT_EQ(store->session().title(), "");
    EXPECT_FALSE(store->error());
    // The draft is the one thing carried over into the new chat.
    EXPECT_EQ(store->draft(), "keep me");
    EXPECT_EQ(store->page(), Page::code);
    EXPECT_FALSE(store->showMenu());
    EXPECT_EQ(store->focusComposer(), focus + 1);
    waitMs(50);
    EXPECT_TRUE(svc.requests().isEmpty());  // nothing is opened
}

TEST_F(StoreChats, SelectingTheOpenChatLoadsNothing) {
    store->session().hold(QString("c1"), {});
    store->setShowMenu(true);
    store->setPage(Page::settings);
    store->openChat("c1");
    // Choosing the chat that is already open still leaves the settings page and closes the menu;
    // only the load is skipped.
    EXPECT_EQ(store->page(), Page::code);
    EXPECT_FALSE(store->showMenu());
    waitMs(50);
    EXPECT_TRUE(svc.requests().isEmpty());
}

TEST_F(StoreChats, SelectionsInARowOpenOnlyTheLast) {
    // Only b is given an answer, since a must never be asked for.
    svc.on("GET", "/api/chats/b", Answer::json(200, R"({"messages":[]})"));
    store->setSelection(QString("a"));
    store->setSelection(QString("b"));
    store->setSelection(QString("b"));  // the same value again changes nothing
    ASSERT_TRUE(svc.waitForRequests(1));
    // The first request has arrived by now; the extra time would let a second, unwanted one show
    // up.
    waitMs(50);
    // Each pending load reads the selection when it runs: only b is asked for.
    for (const RecordedRequest& r : svc.requests()) EXPECT_EQ(r.path, "/api/chats/b");

    // A selection followed at once by a new chat opens nothing.
    svc.clearRequests();
    // newChat clears the selection before the queued load runs, so that load finds nothing to
    // open.
    store->setSelection(QString("c"));
    store->newChat();
    waitMs(50);
    EXPECT_TRUE(svc.requests().isEmpty());
}

TEST_F(StoreChats, RenameTrimsUpdatesAtOnceAndSends) {
    list(R"([{"id":"a","title":"Old"},{"id":"b","title":"B"}])");
    svc.on("PATCH", "/api/chats/a", Answer::json(200, "{}"));
    store->session().hold(QString("a"), {});
    // A name that is empty after trimming is ignored, and the old title stays.
    store->rename("a", "   \n");
    EXPECT_EQ(store->chats()[0].title, "Old");
    store->rename("a", "  New title \n");
    EXPECT_EQ(store->chats()[0].title, "New title");  // before the service answers
    EXPECT_EQ(store->session().title(), "New title");
    // The first request is the GET made by list(), so the second is the rename.
    ASSERT_TRUE(svc.waitForRequests(2));
    EXPECT_EQ(svc.last().method, "PATCH");
    EXPECT_EQ(svc.last().json()["title"].toString(), "New title");
    waitMs(50);
    EXPECT_FALSE(store->toast());
}

TEST_F(StoreChats, ARefusedRenamePutsTheTitleBackAndSaysSo) {
    list(R"([{"id":"a","title":"Old"}])");
    // The open chat holds the title as well, so the rename has two places to change and, when
    // refused, two to put back.
    store->session().hold(QString("a"), {}, "Old");
    svc.on("PATCH", "/api/chats/a", Answer::json(403, R"({"error":"forbidden"})"));
    store->rename("a", "New");
    // The old title is back by the time the notice appears, so waiting for the notice is enough
    // for the checks below.
    const std::optional<Toast> told = toasts.waitForNext();
    ASSERT_TRUE(told);
    EXPECT_EQ(store->chats()[0].title, "Old");
    EXPECT_EQ(store->session().title(), "Old");
    EXPECT_FALSE(told->ok);
    EXPECT_EQ(told->text, L("Could not rename the chat"));
}

TEST_F(StoreChats, DeleteRemovesAfterTheServiceAgreed) {
    // The id "a" is listed twice on purpose: a deletion must remove both entries, which is why the
    // wait below expects a single chat.
    list(R"([{"id":"a","title":"A"},{"id":"b","title":"B"},{"id":"a","title":"A2"}])");
    svc.on("DELETE", "/api/chats/a", Answer::empty(204));
    auto turn = std::make_shared<CancelFlag>();
    // Deleting the open chat must also cancel its turn, or the answer would go on arriving for a
    // chat that is gone.
    store->session().track(turn);
    store->session().hold(QString("a"), {});
    store->deleteChat("a");
    ASSERT_TRUE(waitUntil([&] { return store->chats().size() == 1; }));
    EXPECT_EQ(ids(), QStringList{"b"});
    EXPECT_FALSE(store->session().currentId());  // the open chat was deleted: a new chat
    EXPECT_TRUE(turn->isCancelled());
}

TEST_F(StoreChats, ARefusedDeleteKeepsTheChatAndSaysSo) {
    list(R"([{"id":"a","title":"A"},{"id":"b","title":"B"}])");
    store->session().hold(QString("a"), {});
    svc.on("DELETE", "/api/chats/a", Answer::json(500, "{}"));
    store->deleteChat("a");
    const std::optional<Toast> told = toasts.waitForNext();
    ASSERT_TRUE(told);
    EXPECT_EQ(ids(), (QStringList{"a", "b"}));
    // The chat stays open as well as listed, since nothing is removed before the service agrees.
    EXPECT_EQ(store->session().currentId(), QString("a"));
    EXPECT_FALSE(told->ok);
    EXPECT_EQ(told->text, L("Could not delete the chat"));
    ASSERT_TRUE(told->detail);
}

// A refused rename or delete is told in the service's own words (or the
// status it refused with), and only a failure that may pass asks the user to
// try again.
TEST_F(StoreChats, AFailedRenameOrDeleteSaysWhyAndWhetherToTryAgain) {
    const struct {
        const char* what;
        bool rename;
        Answer answer;
        QString detail;
    } cases[] = {
        {"rename refused in words", true,
         Answer::json(403, R"({"error":"read_only","message":"Этот чат только для чтения."})"),
         "Этот чат только для чтения."},
        {"delete refused in words", false, Answer::json(409, R"({"message":"Чат сейчас занят."})"),
         "Чат сейчас занят."},
        {"rename refused by status", true, Answer::json(403, R"({"error":"forbidden"})"),
         "Сервис отклонил запрос: ошибка 403."},
        {"delete failed for a while", false, Answer::json(503, "{}"),
         "Сервис ответил ошибкой 503. Попробуйте чуть позже."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        list(R"([{"id":"a","title":"Old"}])");
        store->session().hold(QString("a"), {}, "Old");
        svc.on(c.rename ? "PATCH" : "DELETE", "/api/chats/a", c.answer);
        // Drops the notice of the case before, so it cannot be taken for this one's.
        toasts.clear();
        if (c.rename)
            store->rename("a", "New");
        else
            store->deleteChat("a");
        const std::optional<Toast> told = toasts.waitForNext();
        ASSERT_TRUE(told);
        EXPECT_EQ(told->text, c.rename ? L("Could not rename the chat") : L("Could not delete the chat"));
        EXPECT_EQ(told->detail, std::optional<QString>(c.detail));
        // One check serves both actions: the refused chat is still in the list.
        EXPECT_EQ(ids(), QStringList{"a"});
    }
}

// Renames of one chat, the service answering each only after the next was
// made: whatever order the replies come in and whichever fails, the chat
// ends on the newest name the service took, the service holds what is
// shown, and only the newest rename's failure is told.
TEST_F(StoreChats, RenamesEndOnTheTitleTheServiceHolds) {
    const struct Row {
        const char* name;
        // The names are given in turn. In the fourth row the newest name equals the refused first
        // one, so the late refusal must not be mistaken for a refusal of the newest.
        QStringList names;
        // Which renames the service refuses.
        QList<int> refused;
        // Chooses which held reply is let go when several are waiting: the latest one, or the
        // oldest.
        bool newestFirst;
    } rows[] = {
        {"the first reply late, the second early", {"First", "Second"}, {}, true},
        {"the first rename refused late", {"First", "Second"}, {0}, false},
        {"the second rename refused", {"First", "Second"}, {1}, false},
        {"back to the first name, the first rename refused late", {"First", "Second", "First"}, {0}, false},
        {"all refused, the newest early", {"First", "Second"}, {0, 1}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty function ends the holding, so that the GET inside list() is answered.
        svc.holdAnswers({});
        list(R"([{"id":"a","title":"Old"}])");
        store->session().hold(QString("a"), {}, "Old");
        // What the service holds: it changes only when a PATCH is accepted, and the shown title
        // must equal it in the end.
        QString stored = "Old";
        svc.on("PATCH", "/api/chats/a", [&](const RecordedRequest& r) {
            // The request being answered is already counted, so the first PATCH finds a size of 1
            // and gets index 0, matching the numbers in the row.
            if (row.refused.contains(int(svc.requestsTo("PATCH", "/api/chats/a").size()) - 1))
                return Answer::json(403, QByteArray(R"({"error":"forbidden"})"));
            stored = r.json()["title"].toString();
            return Answer::json(200, QByteArray("{}"));
        });
        // The handler numbers the PATCHes from the start of the row, so those of the row before
        // have to go.
        svc.clearRequests();
        svc.holdAnswers([](const RecordedRequest& r) { return r.method == "PATCH"; });
        const qsizetype noticesBefore = toasts.all().size();
        const auto patches = [&] { return svc.requestsTo("PATCH", "/api/chats/a").size(); };
        const auto title = [&] { return store->chats().value(0).title; };

        // Each rename goes out, or waits for the one before; its reply waits.
        for (int i = 0; i < row.names.size(); ++i) {
            store->rename("a", row.names[i]);
            EXPECT_EQ(title(), row.names[i]);
            // Makes sure the first rename is really out before the next name is given; otherwise
            // the names could replace each other before anything was sent.
            if (i == 0) ASSERT_TRUE(waitUntil([&] { return patches() == 1; }));
        }
        for (int answered = 0; answered < row.names.size(); ++answered) {
            ASSERT_TRUE(waitUntil([&] { return svc.answersKept() > 0; })) << "a rename never went out";
            const int next = row.newestFirst ? svc.answersKept() - 1 : 0;
            // The reply is the last one when every name has been sent and a single answer is
            // waiting. With two names sent one after the other, the first round sees 1 of 2 sent
            // and is not the last; the second sees 2 of 2.
            const bool newest = patches() == row.names.size() && svc.answersKept() == 1;
            // Created just before the reply is let go, so the count covers that reply alone and
            // not the change made by rename itself.
            QSignalSpy told(store.get(), &Store::chatsChanged);
            const qsizetype sent = patches();
            svc.releaseAnswer(next);
            if (!newest) {
                // Taken: the rename kept behind it went out; the title stays the newest.
                ASSERT_TRUE(waitUntil([&] { return patches() > sent; })) << "the next rename never went out";
                EXPECT_EQ(told.count(), 0) << "the reply to a superseded rename was shown";
                EXPECT_EQ(title(), row.names.last());
            } else if (row.refused.contains(int(row.names.size()) - 1)) {
                // Only a refused last rename raises a notice to wait for; an accepted one is
                // already shown under its name.
                ASSERT_TRUE(toasts.waitFor([](const Toast& t) { return !t.ok; }));
            }
        }
        // When the second of two renames is refused, the service holds "First", so the title goes
        // back to that and not to "Old". When both are refused it ends on "Old".
        EXPECT_EQ(title(), stored);
        EXPECT_EQ(store->session().title(), stored);
        // Counts only the notices of this row. A refused older rename adds none, so the number is
        // 1 exactly when the last one was refused.
        int failures = 0;
        for (qsizetype i = noticesBefore; i < toasts.all().size(); ++i) failures += toasts.all()[i].ok ? 0 : 1;
        EXPECT_EQ(failures, row.refused.contains(int(row.names.size()) - 1) ? 1 : 0);
        // The next row's list must not meet a rename of this one still out.
        EXPECT_TRUE(waitUntil([&] { return !store->renaming("a"); }));
        svc.holdAnswers({});
    }
}
