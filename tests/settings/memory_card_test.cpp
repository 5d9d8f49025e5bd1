// The memory card: facts from the text, forgetting one, the editor and its
// limit, the automatic-memory switch, Clear, and a failed load.
#include <QTextEdit>

#include "design/capsule_button.h"
#include "design/t_switch.h"
#include "design/t_text_area.h"
#include "settings/memory_card.h"
#include "settings/memory_facts_view.h"
#include "settings/memory_text.h"
#include "state/memory_record.h"
#include "card_fixture.h"

using namespace tavlen;

// These tests drive the memory card through real clicks and keys against a service double, after
// one test of the plain text functions beneath it. In the card tests GET and PUT routes are set
// first, then a Window is made and open() waits for the load to end, since the card reads its
// record as it opens. Checks then compare three places: what the card shows, the exact JSON of the
// PUT requests, and the toasts. The later tests keep PUT replies back and release them by index,
// to settle how overlapping writes and cards closed midway end.
TEST(MemoryText, FactsAndForgetting) {
    // One marker is taken off, and only at the very start of a line: "--double" keeps its second
    // dash, and the indented "* keeps asterisk" keeps its star though its spaces are trimmed. A
    // blank line or a bare "-" gives no fact.
    EXPECT_EQ(MemoryText::facts("- Ada\n\n  * keeps asterisk\n\u2022Bullet\n-\n--double\n"),
              QStringList({"Ada", "* keeps asterisk", "Bullet", "-double"}));
    EXPECT_EQ(MemoryText::facts("\n- \n*\n"), QStringList());
    EXPECT_EQ(MemoryText::without("- only", 0), "");
    // The index counts facts, not lines, so 1 is "b" although a blank line stands before it. What
    // remains is written anew with "- " and trimmed, whatever marker it had.
    EXPECT_EQ(MemoryText::without("* a\n\n* b\n*   c  ", 1), "- a\n- c");
    // An index past the end forgets nothing, yet the text still comes back in the "- " form.
    EXPECT_EQ(MemoryText::without("a\nb", 5), "- a\n- b");
}

class MemoryCardTest : public CardFixture {
protected:
    // The reply is fixed: a GET after a PUT still returns this record. Tests that open a second
    // card during a write rely on it to stand for a stale read.
    void serve(const QByteArray& record) { svc.on("GET", "/api/memory", Answer::json(200, record)); }
    // Returns once loading is over, whether it ended in viewing or failed, so callers check the
    // state they need. The routes must be set before the call. The check inside is EXPECT, because
    // ASSERT cannot be used in a function that returns a value.
    MemoryCard* open(Window& w) {
        auto* card = w.hold(new MemoryCard(*store));
        EXPECT_TRUE(wait([&] { return card->state() != MemoryCard::State::loading; }));
        pump();
        return card;
    }
    // Adds a fact at the end by keys in the card's editor and saves.
    void addFact(MemoryCard* card, const char* line) {
        click(card->editButton());
        QTextEdit* ed = card->editor()->editor();
        ed->setFocus();
        // Ctrl+End goes to the end of the whole text, not of the line, so Return opens a new last
        // line: "- a" becomes "- a\n- b".
        QTest::keyClick(ed, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(ed, Qt::Key_Return);
        QTest::keyClicks(ed, line);
        pump();
        // Does not wait for the reply, so it can also be used while PUT answers are kept back;
        // callers wait for what they need.
        click(card->saveButton());
    }
};

TEST_F(MemoryCardTest, ListsFactsAndForgetsOne) {
    // The stars and the unreadable date are deliberate input: the date has to be shown as it came,
    // and the stars have to turn into dashes on the first write.
    serve(R"({"text":"* tea\n* code\n* cats","max":500,"auto":false,"updated_at":"bad-date"})");
    svc.on("PUT", "/api/memory", [](const RecordedRequest& r) {
        // The reply echoes the text that was sent, so the facts checked after the save follow from
        // the request itself.
        QJsonObject o{{"text", r.json()["text"]}, {"auto", false}, {"max", 500}};
        return Answer::json(200, o);
    });
    Window w(*store, 900);
    MemoryCard* card = open(w);
    ASSERT_EQ(card->state(), MemoryCard::State::viewing);
    EXPECT_EQ(card->facts(), QStringList({"tea", "code", "cats"}));
    EXPECT_FALSE(card->autoSwitch()->isOn());
    // The count covers the raw text with markers and line breaks: 5 + 1 + 6 + 1 + 6 = 19.
    EXPECT_EQ(card->status(), "Обновлено bad-date · 19\u00a0/\u00a0500");
    EXPECT_EQ(card->editButton()->title(), "Изменить");
    click(card->factsView()->forgetButtons().at(1));
    ASSERT_TRUE(wait([&] { return !card->busy(); }));
    const auto puts = svc.requestsTo("PUT", "/api/memory");
    ASSERT_EQ(puts.size(), 1);
    // Forgetting sends the whole remaining text and leaves "auto" out, so it cannot overwrite the
    // switch.
    EXPECT_EQ(puts[0].json(), QJsonObject({{"text", "- tea\n- cats"}}));
    EXPECT_EQ(card->facts(), QStringList({"tea", "cats"}));
    EXPECT_EQ(toastText(), "Сохранено");
}

TEST_F(MemoryCardTest, TheEditorNeverCutsAndWaitsForATextThatFits) {
    serve(R"({"text":"- ab","max":5})");
    // The reply differs from the "- abx" that will be sent, which shows that the card takes the
    // service's text after a save and not its own draft.
    svc.on("PUT", "/api/memory", Answer::json(200, QByteArray(R"({"text":"- abc","max":5})")));
    Window w(*store, 900);
    MemoryCard* card = open(w);
    click(card->editButton());
    ASSERT_EQ(card->state(), MemoryCard::State::editing);
    EXPECT_TRUE(card->saveButton()->disabled());  // unchanged
    QTextEdit* ed = card->editor()->editor();
    ed->setFocus();
    QTest::keyClick(ed, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(ed, "xyz");
    pump();
    // Seven characters against five: kept whole, counted in red, not savable.
    EXPECT_EQ(*card->draft(), "- abxyz");
    EXPECT_EQ(card->count(), "7 / 5");
    EXPECT_TRUE(card->countOverLimit());
    EXPECT_TRUE(card->saveButton()->disabled());
    // Two steps back leave "- abx", five characters against five: a text exactly at the limit can
    // be saved.
    QTest::keyClick(ed, Qt::Key_Backspace);
    QTest::keyClick(ed, Qt::Key_Backspace);
    pump();
    EXPECT_FALSE(card->countOverLimit());
    EXPECT_FALSE(card->saveButton()->disabled());
    click(card->saveButton());
    ASSERT_TRUE(wait([&] { return card->state() == MemoryCard::State::viewing; }));
    EXPECT_EQ(svc.requestsTo("PUT", "/api/memory").at(0).json(), QJsonObject({{"text", "- abx"}}));
    EXPECT_EQ(card->text(), "- abc");
}

TEST_F(MemoryCardTest, AFailedSaveKeepsTheEditorText) {
    // An empty record changes the card's offers: the edit button reads as adding, and there is
    // nothing to clear.
    serve(R"({"text":""})");
    svc.on("PUT", "/api/memory", Answer::json(500, QByteArray("{}")));
    Window w(*store, 900);
    MemoryCard* card = open(w);
    EXPECT_EQ(card->editButton()->title(), "Добавить");
    EXPECT_TRUE(card->clearButton()->disabled());
    click(card->editButton());
    card->editor()->editor()->setFocus();
    QTest::keyClicks(card->editor()->editor(), "new");
    pump();
    click(card->saveButton());
    ASSERT_TRUE(wait([&] { return !card->busy(); }));
    EXPECT_EQ(toastText(), "Не удалось сохранить");
    // Only a successful save leaves the editor; after a failure the draft stays, so the user can
    // try again without typing it anew.
    EXPECT_EQ(card->state(), MemoryCard::State::editing);
    EXPECT_EQ(*card->draft(), "new");
}

TEST_F(MemoryCardTest, TheSwitchMovesAtOnceAndBackOnFailure) {
    // The record has no "auto", and the switch is expected on: a missing value counts as on.
    serve(R"({"text":"- a"})");
    Answer held;  // the second save fails when the test answers it
    held.stallBeforeHead = true;
    // Replies are used up in order: the first PUT succeeds, the second stalls until the test
    // answers it.
    svc.queue("PUT", "/api/memory", {Answer::json(200, QByteArray(R"({"text":"- a","auto":false})")), held});
    Window w(*store, 900);
    MemoryCard* card = open(w);
    ASSERT_TRUE(card->autoSwitch()->isOn());
    click(card->autoSwitch());
    // Checked with no wait after the click, so the move cannot come from the reply.
    EXPECT_FALSE(card->autoSwitch()->isOn());
    ASSERT_TRUE(toasts.waitForNext());
    EXPECT_EQ(svc.requestsTo("PUT", "/api/memory").at(0).json(), QJsonObject({{"auto", false}}));
    EXPECT_EQ(toastText(), "Автоматическая память выключена");
    store->notify("-");
    click(card->autoSwitch());
    EXPECT_TRUE(card->autoSwitch()->isOn());
    ASSERT_TRUE(wait([&] {
        // Answered on each poll, because the click returns before the request is known to have
        // reached the service, and a single answer could come too early.
        svc.answerHeld(Answer::json(500, QByteArray("{}")));
        return toastText() == "Не удалось сохранить";
    }));
    // The fallback is the value the first save confirmed, false, and not the true that was loaded.
    EXPECT_FALSE(card->automatic());
    EXPECT_FALSE(card->autoSwitch()->isOn());
}

TEST_F(MemoryCardTest, ClearAsksFirst) {
    serve(R"({"text":"- a\n- b"})");
    svc.on("PUT", "/api/memory", Answer::json(200, QByteArray(R"({"text":""})")));
    Window w(*store, 900);
    MemoryCard* card = open(w);
    click(card->clearButton());
    EXPECT_EQ(w.ask->shown()->title, "Очистить память?");
    answer(w, false);
    // Refusing the question must leave the service untouched; the same click followed by a yes
    // then sends the first write.
    EXPECT_TRUE(svc.requestsTo("PUT", "/api/memory").isEmpty());
    click(card->clearButton());
    answer(w, true);
    ASSERT_TRUE(wait([&] { return !card->busy() && card->facts().isEmpty(); }));
    // Clearing is an ordinary write of an empty text; the automatic-memory switch is not part of
    // it.
    EXPECT_EQ(svc.requestsTo("PUT", "/api/memory").at(0).json(), QJsonObject({{"text", ""}}));
}

TEST_F(MemoryCardTest, AFailedLoadShowsAFailureWithRetry) {
    // Queued and not fixed, so that the load fails and the retry gets a good record.
    svc.queue("GET", "/api/memory",
              {Answer::json(503, QByteArray("{}")), Answer::json(200, QByteArray(R"({"text":"- back"})"))});
    Window w(*store, 900);
    MemoryCard* card = open(w);
    EXPECT_EQ(card->state(), MemoryCard::State::failed);
    EXPECT_FALSE(card->editButton());  // nothing to edit when nothing was read
    // The switch is still there but hidden, unlike the edit button, which is null in this state.
    EXPECT_FALSE(card->autoSwitch()->isVisible());
    click(card->retryButton());
    ASSERT_TRUE(wait([&] { return card->state() == MemoryCard::State::viewing; }));
    EXPECT_EQ(card->facts(), QStringList({"back"}));
}

// The switch and a forgotten fact are one record on the service. With the
// switch's reply kept back until the fact was forgotten, whatever order the
// replies come in and whichever fails, the card ends on what the service
// holds after both: a late reply carrying the older text or switch does not
// undo the newer one.
TEST_F(MemoryCardTest, TheSwitchAndAForgottenFactEndOnWhatTheServiceHolds) {
    // newestFirst picks which kept reply goes first; the two other flags say which write the
    // service refuses.
    const struct Row {
        const char* name;
        bool newestFirst, switchFails, forgetFails;
    } rows[] = {
        {"the switch's reply late, the fact's early", true, false, false},
        {"the switch's reply late and failed", false, true, false},
        {"the fact's write failed", false, false, true},
        {"both failed, the fact's early", true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The service's own record, which the checks at the end compare with. An accepted PUT
        // merges just the keys it sent, and a refused one returns before the merge and changes
        // nothing.
        QJsonObject held{{"text", "- tea\n- code"}, {"auto", true}, {"max", 500}};
        bool failing = false;
        svc.clearRoutes();
        // The service double is shared by the rows, and the count of PUTs has to start from zero
        // in each.
        svc.clearRequests();
        svc.holdAnswers({});
        svc.on("GET", "/api/memory", [&](const RecordedRequest&) { return Answer::json(200, held); });
        svc.on("PUT", "/api/memory", [&](const RecordedRequest& r) {
            if (failing) return Answer::json(500, QByteArray("{}"));
            const QJsonObject body = r.json();
            for (auto it = body.begin(); it != body.end(); ++it) held.insert(it.key(), it.value());
            return Answer::json(200, held);
        });
        Window w(*store, 900);
        MemoryCard* card = open(w);
        ASSERT_EQ(card->facts(), QStringList({"tea", "code"}));
        svc.holdAnswers([](const RecordedRequest& r) { return r.method == "PUT"; });
        const auto puts = [&] { return svc.requestsTo("PUT", "/api/memory").size(); };

        failing = row.switchFails;
        click(card->autoSwitch());
        // One failing flag serves both writes, so the switch's PUT must be in before the flag is
        // set for the forgetting.
        ASSERT_TRUE(wait([&] { return puts() == 1; }));
        failing = row.forgetFails;
        click(card->factsView()->forgetButtons().at(0));
        // Runs until both writes went out and no reply is kept. The count is needed too: the
        // second write may wait behind the first, and then there is a moment with nothing kept and
        // one write still to come.
        while (puts() < 2 || svc.answersKept() > 0) {
            ASSERT_TRUE(wait([&] { return svc.answersKept() > 0; })) << "a write never went out";
            // Index 0 is the oldest kept reply. With two kept, newestFirst takes 2 - 1 = 1; with
            // one kept, both orders take 0.
            const int next = row.newestFirst ? svc.answersKept() - 1 : 0;
            // Read before the release, while the request is still among the kept ones. It decides
            // whether the switch or the card's busy state tells that the reply was taken.
            const bool ofSwitch = svc.keptRequest(next).json().contains("auto");
            const qsizetype sent = puts();
            svc.releaseAnswer(next);
            // Taken: its write ended, or the write kept behind it went out.
            ASSERT_TRUE(wait([&] {
                return puts() > sent || (ofSwitch ? !card->autoSwitch()->pending() : !card->busy());
            }));
        }
        ASSERT_TRUE(wait([&] { return !card->busy() && !card->autoSwitch()->pending(); }));
        pump();
        // Compared with held, so one check fits each row: where only the switch fails, the end is
        // "- code" with auto still true; where only the forgetting fails, both facts stay and auto
        // is false.
        EXPECT_EQ(card->text(), held["text"].toString());
        EXPECT_EQ(card->automatic(), held["auto"].toBool());
        EXPECT_EQ(card->autoSwitch()->isOn(), held["auto"].toBool());
        svc.holdAnswers({});
    }
}

// A card opened while the switch's write of an earlier card is out reads
// the record as it was before the change: it shows the user's choice, then
// what the write's reply decided.
TEST_F(MemoryCardTest, ACardOpenedWhileAnEarlierCardsWriteIsOutShowsTheUsersChoice) {
    // The switch starts on and is clicked off, so a taken write ends on false and a refused one
    // goes back to true.
    const struct {
        const char* name;
        int status;
        bool endsOn;
    } rows[] = {
        {"the write is taken", 200, false},
        {"the write is refused", 503, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        serve(R"({"text":"- a","auto":true})");
        const int status = row.status;
        svc.on("PUT", "/api/memory", [status](const RecordedRequest& r) {
            QJsonObject record{{"text", "- a"}, {"auto", true}};
            const QJsonObject body = r.json();
            for (auto it = body.begin(); it != body.end(); ++it) record.insert(it.key(), it.value());
            return status == 200 ? Answer::json(200, record) : Answer::json(status, QByteArray(R"({"error":"down"})"));
        });
        svc.holdAnswers([](const RecordedRequest& r) { return r.method == "PUT"; });
        {
            // The inner scope takes the window and its card away while the PUT is still
            // unanswered.
            Window w(*store, 900);
            MemoryCard* card = open(w);
            ASSERT_TRUE(card->autoSwitch()->isOn());
            click(card->autoSwitch());
            ASSERT_TRUE(wait([&] { return svc.answersKept() == 1; }));
        }
        pump();

        Window w(*store, 900);
        MemoryCard* card = open(w);
        EXPECT_FALSE(card->autoSwitch()->isOn()) << "the load's record stood over the choice";
        svc.releaseAnswer(0);
        // Waits on the store's record, because the write was begun by the earlier card and
        // outlives it.
        ASSERT_TRUE(wait([&] { return store->memory().writing() == false; }));
        pump();
        EXPECT_EQ(card->autoSwitch()->isOn(), row.endsOn);
        svc.holdAnswers({});
    }
}

// Two changes out at once, the switch and then the text: a card opened
// meanwhile shows both, and so does the service's reply to the last.
TEST_F(MemoryCardTest, ACardOpenedWhileTwoChangesAreOutShowsBoth) {
    serve(R"({"text":"- a","auto":true})");
    // Shared with the handler and kept between PUTs, so the reply to the text's write also carries
    // the switch's change.
    auto held = std::make_shared<QJsonObject>(QJsonObject{{"text", "- a"}, {"auto", true}});
    svc.on("PUT", "/api/memory", [held](const RecordedRequest& r) {
        const QJsonObject body = r.json();
        for (auto it = body.begin(); it != body.end(); ++it) held->insert(it.key(), it.value());
        return Answer::json(200, *held);
    });
    svc.holdAnswers([](const RecordedRequest& r) { return r.method == "PUT"; });
    {
        Window w(*store, 900);
        MemoryCard* card = open(w);
        click(card->autoSwitch());
        ASSERT_TRUE(wait([&] { return svc.answersKept() == 1; }));
        // This write is queued behind the switch's, so its PUT reaches the service only after the
        // first reply is released.
        addFact(card, "- b");
        pump();
    }
    pump();

    Window w(*store, 900);
    MemoryCard* card = open(w);
    EXPECT_FALSE(card->autoSwitch()->isOn());
    // The GET still answers with "- a" and auto true, so both changes seen here come from writes
    // not yet confirmed.
    EXPECT_EQ(card->facts(), QStringList({"a", "b"}));
    svc.releaseAnswer(0);
    ASSERT_TRUE(wait([&] { return svc.answersKept() == 1; })) << "the text's write never went out";
    // Index 0 again: the first reply has left the kept ones, and the text's is now the oldest.
    svc.releaseAnswer(0);
    ASSERT_TRUE(wait([&] { return !store->memory().writing(); }));
    pump();
    EXPECT_FALSE(card->autoSwitch()->isOn());
    EXPECT_EQ(card->facts(), QStringList({"a", "b"}));
    svc.holdAnswers({});
}

// A card goes while its switch's write is out: the write still reaches the
// service and is told, and the next card's save waits behind it, so the
// service takes both in the order they were made.
TEST_F(MemoryCardTest, TheWriteOfACardGoneGoesOutBeforeTheNextCardsOwn) {
    serve(R"({"text":"- a"})");
    svc.on("PUT", "/api/memory", [](const RecordedRequest& r) {
        // Each reply starts from the original record and adds only the keys just sent, so the
        // second one says auto is true again. For that reason the end of this test checks the
        // facts and not the switch.
        QJsonObject record{{"text", "- a"}, {"auto", true}};
        const QJsonObject body = r.json();
        for (auto it = body.begin(); it != body.end(); ++it) record.insert(it.key(), it.value());
        return Answer::json(200, record);
    });
    svc.holdAnswers([](const RecordedRequest& r) { return r.method == "PUT"; });
    const auto puts = [&] { return svc.requestsTo("PUT", "/api/memory"); };
    {
        Window w(*store, 900);
        MemoryCard* card = open(w);
        click(card->autoSwitch());
        ASSERT_TRUE(wait([&] { return svc.answersKept() == 1; }));
    }
    pump();

    Window w(*store, 900);
    MemoryCard* card = open(w);
    addFact(card, "- b");
    // The save was clicked, but only the gone card's PUT has been sent.
    EXPECT_EQ(puts().size(), 1);

    svc.releaseAnswer(0);
    ASSERT_TRUE(wait([&] { return svc.answersKept() == 1; }));
    ASSERT_EQ(puts().size(), 2);
    // Two separate bodies in the order of the clicks: the waiting save is not merged with the
    // switch's write.
    EXPECT_EQ(puts()[0].json(), QJsonObject({{"auto", false}}));
    EXPECT_EQ(puts()[1].json(), QJsonObject({{"text", "- a\n- b"}}));
    svc.releaseAnswer(0);
    ASSERT_TRUE(wait([&] { return !card->busy(); }));
    QStringList told;
    for (const Toast& t : toasts.all()) told << t.text;
    // The first toast belongs to the card that is gone: the outcome of its write is told all the
    // same, once and before the second.
    EXPECT_EQ(told, QStringList({"Автоматическая память выключена", "Сохранено"}));
    EXPECT_EQ(card->facts(), QStringList({"a", "b"}));
    svc.holdAnswers({});
}
