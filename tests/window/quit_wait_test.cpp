// Ctrl+Q while choices are still on their way to the service: the window
// stays and says so, every choice queued goes out, and the program ends once
// the last reply is in; past the limit the user is told by name what has not
// arrived and chooses to wait on or to quit without it. Through the real
// window, with every write's reply held in the service double.
#include <QJsonDocument>
#include <QPointer>
#include <QTest>

#include "design/confirm_layer.h"
#include "design/pill.h"
#include "design/t_switch.h"
#include "design/t_text_area.h"
#include "engine/chat_session.h"
#include "engine/open_writes.h"
#include "extensions/ext_store.h"
#include "extensions/extensions_page.h"
#include "extensions/skills_grid.h"
#include "settings/cache_card.h"
#include "settings/memory_card.h"
#include "settings/settings_fixture.h"
#include "support/extensions_double.h"
#include "support/real_input.h"
#include "window/tavlen_app.h"

using namespace tavlen;

namespace {

const QString kSavingChanges = QString::fromUtf8("Сохраняем изменения…");

class QuitWait : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // A write of an earlier test still out would be waited for as well.
        ASSERT_TRUE(settleUntil([] { return OpenWrites::instance().count() == 0; }));
        routeAll();
        svc.on("GET", "/api/models", Answer::json(200, QByteArray(R"({"data":[]})")));
        svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[{"id":"c","title":"Отчёт"}]})")));
        svc.on("GET", "/api/memory", Answer::json(200, QByteArray(R"({"text":"","auto":true})")));
        svc.on("PUT", "/api/memory", [](const RecordedRequest& r) {
            QJsonObject record{{"text", ""}, {"auto", true}};
            const QJsonObject body = r.json();
            for (auto it = body.begin(); it != body.end(); ++it) record.insert(it.key(), it.value());
            return Answer::json(200, record);
        });
        svc.on("POST", "/api/settings", Answer::json(200, QByteArray("{}")));
        svc.on("PATCH", "/api/chats/c", Answer::json(200, QByteArray("{}")));
        svc.on("PUT", "/api/chats/c", Answer::json(200, QByteArray("{}")));
        svc.on("POST", "/api/messages",
               Answer::stream({R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"hi"}})"
                               "\n\n",
                               "data: {\"type\":\"message_stop\"}\n\n"}));
        ext = std::make_unique<ExtensionsDouble>(svc);
        store->setSaveWaitLimitMs(3600 * 1000);  // the question comes only where a test asks for it
        QCoro::waitFor(store->start());
        ASSERT_NO_FATAL_FAILURE(openWindow());
        // The writes of the user's choices wait for the test; loads and the chat's answer do not.
        svc.holdAnswers([](const RecordedRequest& r) { return r.method != "GET" && r.path != "/api/messages"; });
    }
    void TearDown() override {
        // Whatever is still held ends before the next test counts open writes.
        svc.holdAnswers({});
        while (svc.answersKept() > 0) svc.releaseAnswer(0);
        window.reset();
        settleUntil([] { return OpenWrites::instance().count() == 0; });
        SettingsFixture::TearDown();
    }

    template <class W>
    W* shown() const {
        for (QWidget* w : window->findChildren<QWidget*>())
            if (auto* hit = dynamic_cast<W*>(w); hit && w->isVisible()) return hit;
        return nullptr;
    }
    // The program's window on the fixture's store, shown and active.
    void openWindow() {
        window = std::make_unique<TavlenApp>(*store);
        window->resize(1180, 900);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }
    void quit() { RealInput::key(window.get(), Qt::Key_Q, Qt::ControlModifier); }
    bool closed() const { return !window->isVisible(); }
    // Each held reply in turn, the oldest first: the window stays until the
    // last is in.
    void releaseUntilClosed() {
        for (int i = 0; i < 10 && !closed(); ++i) {
            ASSERT_TRUE(settleUntil([&] { return svc.answersKept() > 0 || closed(); }));
            if (closed()) break;
            svc.releaseAnswer(0);
        }
        ASSERT_TRUE(settleUntil([&] { return closed(); }));
    }
    bool busyNotice() const {
        return store->toast() && store->toast()->busy && store->toast()->text == kSavingChanges &&
               store->toast()->detail == QString::fromUtf8("Tavlen закроется, как только всё дойдёт до сервиса.");
    }
    AskLayer* ask() const {
        auto* layer = window->findChild<AskLayer*>();
        return layer && layer->isVisible() && layer->shown() && layer->progress() > 0 ? layer : nullptr;
    }
    // What the service heard of the choices, in order: each write's body.
    QStringList heard() const {
        QStringList out;
        for (const RecordedRequest& r : svc.requests())
            if ((r.method == "PUT" && r.path == "/api/memory") || (r.method == "POST" && r.path == "/api/settings") ||
                r.method == "PATCH" || (r.method == "PUT" && r.path.startsWith("/api/extensions/")))
                out << QString::fromUtf8(QJsonDocument(r.json()).toJson(QJsonDocument::Compact));
        return out;
    }

public:
    // The memory switch turned off, then a text saved while its reply is out.
    void memorySwitchAndText() {
        store->go(Page::settings, QStringLiteral("data"));
        ASSERT_TRUE(settleUntil([&] {
            auto* card = shown<MemoryCard>();
            return card && card->state() == MemoryCard::State::viewing;
        }));
        MemoryCard* card = shown<MemoryCard>();
        const int kept = svc.answersKept();
        RealInput::click(card->autoSwitch());
        ASSERT_TRUE(settleUntil([&] { return svc.answersKept() == kept + 1; }));
        RealInput::click(card->editButton());
        settle();
        ASSERT_TRUE(card->editor());
        QTest::keyClicks(card->editor()->editor(), "- Ada");
        settle();
        RealInput::click(card->saveButton());
        settle();
    }
    // "One", then "Two" while the first rename's reply is out.
    void renameTwice() {
        const int kept = svc.answersKept();
        store->rename(QStringLiteral("c"), QStringLiteral("One"));
        ASSERT_TRUE(settleUntil([&] { return svc.answersKept() == kept + 1; }));
        store->rename(QStringLiteral("c"), QStringLiteral("Two"));
        settle();
    }
    // «Всегда», then «Выключено» while the first save's reply is out.
    void cachePills() {
        store->go(Page::settings);
        ASSERT_TRUE(settleUntil([&] {
            auto* card = shown<CacheCard>();
            return card && card->pills()[1]->isVisible();
        }));
        CacheCard* card = shown<CacheCard>();
        const int kept = svc.answersKept();
        RealInput::scrollTo(card->pills()[1], card->pills()[1]->rect());
        RealInput::click(card->pills()[1]);
        ASSERT_TRUE(settleUntil([&] { return svc.answersKept() == kept + 1; }));
        RealInput::scrollTo(card->pills()[2], card->pills()[2]->rect());
        RealInput::click(card->pills()[2]);
        settle();
    }

    // A skill switched off, then on again while the first write's reply is out.
    void skillSwitchedTwice() {
        ext->records["debugging"] = QJsonObject{{"id", "debugging"}, {"kind", "skill"}, {"enabled", true}};
        store->go(Page::extensions, QStringLiteral("skills"));
        const auto toggle = [&]() -> TSwitch* {
            auto* page = shown<ExtensionsPage>();
            return page && page->ext().loaded() && page->skills() ? page->skills()->toggleOf("debugging") : nullptr;
        };
        ASSERT_TRUE(settleUntil([&] { return toggle() && toggle()->isVisible(); }));
        const int kept = svc.answersKept();
        RealInput::scrollTo(toggle(), toggle()->rect());
        RealInput::click(toggle());
        ASSERT_TRUE(settleUntil([&] { return svc.answersKept() == kept + 1; }));
        RealInput::click(toggle());
        settle();
    }

protected:
    std::unique_ptr<TavlenApp> window;
    std::unique_ptr<ExtensionsDouble> ext;
};

}  // namespace

TEST_F(QuitWait, WithNothingOnItsWayTheWindowClosesAtOnce) {
    quit();
    EXPECT_TRUE(closed());
    EXPECT_FALSE(store->toast() && store->toast()->busy);
}

TEST_F(QuitWait, TheQueuedChoicesReachTheServiceBeforeTheWindowCloses) {
    const struct Row {
        const char* name;
        void (QuitWait::*choose)();
        QStringList heard;
    } rows[] = {
        {"the memory switch, then its text", &QuitWait::memorySwitchAndText,
         {R"({"auto":false})", R"({"text":"- Ada"})"}},
        {"a rename, then another", &QuitWait::renameTwice, {R"({"title":"One"})", R"({"title":"Two"})"}},
        {"the cache pills", &QuitWait::cachePills, {R"({"cache_mode":"force"})", R"({"cache_mode":"off"})"}},
        {"a skill's switch, twice", &QuitWait::skillSwitchedTwice,
         {R"({"enabled":false,"kind":"skill"})", R"({"enabled":true,"kind":"skill"})"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.choose != rows[0].choose) {
            // A window of its own for each row, on the same store.
            ASSERT_NO_FATAL_FAILURE(openWindow());
        }
        svc.clearRequests();
        ASSERT_NO_FATAL_FAILURE((this->*row.choose)());
        // The first write is out; the second waits behind it.
        EXPECT_EQ(heard().size(), 1);

        quit();
        EXPECT_FALSE(closed());
        EXPECT_TRUE(busyNotice());
        // A second Ctrl+Q shows the wait again and starts no other.
        store->setToast(std::nullopt);
        quit();
        EXPECT_FALSE(closed());
        EXPECT_TRUE(busyNotice());

        ASSERT_NO_FATAL_FAILURE(releaseUntilClosed());
        EXPECT_EQ(heard(), row.heard);
        EXPECT_EQ(OpenWrites::instance().count(), 0);
    }
}

// A choice saved while others are still on their way says so in its own
// notice; once that notice ends, the wait's notice is back on screen for as
// long as the window waits.
TEST_F(QuitWait, TheWaitsNoticeComesBackAfterANoticeOfAChoiceSavedMeanwhile) {
    ASSERT_NO_FATAL_FAILURE(cachePills());
    ASSERT_NO_FATAL_FAILURE(renameTwice());
    quit();
    ASSERT_TRUE(busyNotice());
    // «Всегда» arrives, then «Выключено»; the renames are still out.
    ASSERT_EQ(svc.answersKept(), 2);
    ASSERT_EQ(svc.keptRequest(0).path, "/api/settings");
    svc.releaseAnswer(0);
    ASSERT_TRUE(settleUntil([&] { return svc.answersKept() == 2; }));
    ASSERT_EQ(svc.keptRequest(1).path, "/api/settings");
    svc.releaseAnswer(1);
    ASSERT_TRUE(toasts.waitFor([](const Toast& t) { return t.ok && t.text == QString::fromUtf8("Сохранено"); }));
    EXPECT_FALSE(closed());
    ASSERT_TRUE(settleUntil([&] { return busyNotice(); })) << "the wait went on unsaid";
    EXPECT_FALSE(closed());
    ASSERT_NO_FATAL_FAILURE(releaseUntilClosed());
}

// The service refuses the choice while the quit waits: the window stays
// with the refusal on screen, and Ctrl+Q again, with nothing left out, ends
// at once.
TEST_F(QuitWait, AChoiceRefusedMeanwhileKeepsTheWindowWithItsNotice) {
    svc.on("POST", "/api/settings", Answer::json(503, QByteArray(R"({"error":"down"})")));
    ASSERT_NO_FATAL_FAILURE(cachePills());
    quit();
    EXPECT_TRUE(busyNotice());
    svc.releaseAnswer(0);
    ASSERT_TRUE(settleUntil([&] { return svc.answersKept() == 1; }));
    svc.releaseAnswer(0);
    const auto refused = toasts.waitFor([](const Toast& t) { return !t.ok; });
    ASSERT_TRUE(refused);
    settle();
    EXPECT_FALSE(closed());
    // The notice as it was shown: on a loaded machine it may have gone again.
    EXPECT_EQ(refused->text, QString::fromUtf8("Не удалось сохранить"));
    EXPECT_EQ(heard(), QStringList({R"({"cache_mode":"force"})", R"({"cache_mode":"off"})"}));
    // The mode the service holds is shown again.
    EXPECT_TRUE(shown<CacheCard>()->pills()[0]->active());

    quit();
    EXPECT_TRUE(closed());
}

TEST_F(QuitWait, PastTheLimitTheQuestionNamesWhatHasNotArrived) {
    ASSERT_NO_FATAL_FAILURE(renameTwice());
    ASSERT_NO_FATAL_FAILURE(memorySwitchAndText());
    ASSERT_NO_FATAL_FAILURE(cachePills());
    store->setSaveWaitLimitMs(0);

    quit();
    ASSERT_TRUE(settleUntil([&] { return ask() != nullptr; }));
    EXPECT_FALSE(closed());
    const Ask asked = *ask()->shown();
    EXPECT_EQ(asked.title, QString::fromUtf8("Ваши изменения ещё не дошли до сервиса"));
    // Each thing still out, once, by its newest write.
    EXPECT_EQ(asked.message.value_or(QString()),
              QString::fromUtf8("Ещё в пути: название чата «Two», текст памяти, режим кэширования промпта. "
                                "Можно подождать ещё или закрыть Tavlen сейчас без сохранения."));
    EXPECT_EQ(ask()->confirmButton()->title(), QString::fromUtf8("Закрыть сейчас"));
    EXPECT_EQ(ask()->cancelButton()->title(), QString::fromUtf8("Подождать"));
    window->grab().save(shotPath("quit-wait-ask"));

    // Waiting on keeps the window; Ctrl+Q again asks again.
    RealInput::click(ask()->cancelButton());
    ASSERT_TRUE(settleUntil([&] { return ask() == nullptr; }));
    EXPECT_FALSE(closed());
    quit();
    ASSERT_TRUE(settleUntil([&] { return ask() != nullptr; }));

    RealInput::click(ask()->confirmButton());
    EXPECT_TRUE(settleUntil([&] { return closed(); }));
}

TEST_F(QuitWait, AChatStillBeingSavedIsNamedBesideTheChoices) {
    store->setSaveWaitLimitMs(0);
    store->session().hold(QString("c"), {}, QString::fromUtf8("Отчёт"), 5);
    store->setDraft(QStringLiteral("turn"));
    store->send();
    ASSERT_TRUE(settleUntil([&] { return !store->running() && svc.answersKept() == 1; }));
    ASSERT_TRUE(store->session().saving("c"));
    // The question names the chat as the list shows it: an override in the
    // title turns nothing round there, and the service gets it as typed.
    store->rename(QStringLiteral("c"), QStringLiteral("\u202ETwo"));
    settle();

    quit();
    ASSERT_TRUE(settleUntil([&] { return ask() != nullptr; }));
    const Ask asked = *ask()->shown();
    EXPECT_EQ(asked.title, QString::fromUtf8("Последний ответ чата «Two» ещё не дошёл до сервиса"));
    EXPECT_TRUE(asked.message.value_or(QString()).startsWith(QString::fromUtf8("Ещё в пути: название чата «Two».")))
        << asked.message.value_or(QString()).toStdString();

    // Everything arrives while the question is open: the question goes and the window closes.
    ASSERT_NO_FATAL_FAILURE(releaseUntilClosed());
    EXPECT_FALSE(store->ask().has_value());
    ASSERT_EQ(svc.requestsTo("PATCH", "/api/chats/c").size(), 1);
    EXPECT_EQ(svc.requestsTo("PATCH", "/api/chats/c")[0].json()["title"].toString(), QStringLiteral("\u202ETwo"));
    EXPECT_FALSE(svc.requestsTo("PUT", "/api/chats/c").isEmpty());
}

// Leaving the account waits for the choices as quitting does, so they reach
// the service under the key they were made with; left without them, the
// ones still waiting never go out, under no key.
TEST_F(QuitWait, SigningOutSendsTheQueuedChoicesFirstOrDropsThemWhenTheUserLeavesWithoutThem) {
    for (const bool leaveWithout : {false, true}) {
        SCOPED_TRACE(leaveWithout ? "signed out without them" : "signed out once they arrived");
        if (leaveWithout) {
            // Signed in again, with a window of its own.
            svc.holdAnswers({});
            QCoro::waitFor(store->start());
            ASSERT_NO_FATAL_FAILURE(openWindow());
            store->setSaveWaitLimitMs(0);
        }
        svc.on("DELETE", "/api/auth/token", Answer::empty(204));
        svc.holdAnswers([](const RecordedRequest& r) { return r.method == "PATCH"; });
        svc.clearRequests();
        ASSERT_NO_FATAL_FAILURE(renameTwice());
        ASSERT_EQ(heard().size(), 1);

        store->signOut();
        settle();
        EXPECT_NE(store->phase(), Store::Phase::signedOut) << "the choices were left behind";
        ASSERT_TRUE(store->toast());
        EXPECT_EQ(store->toast()->text, kSavingChanges);
        EXPECT_EQ(store->toast()->detail, QString::fromUtf8("Выход — как только всё дойдёт до сервиса."));
        if (leaveWithout) {
            ASSERT_TRUE(settleUntil([&] { return ask() != nullptr; }));
            EXPECT_EQ(ask()->shown()->message.value_or(QString()),
                      QString::fromUtf8("Ещё в пути: название чата «Two». "
                                        "Можно подождать ещё или выйти сейчас без сохранения."));
            RealInput::click(ask()->confirmButton());
            ASSERT_TRUE(settleUntil([&] { return store->phase() == Store::Phase::signedOut; }));
            // The rename already out ends; the one waiting behind it is dropped.
            svc.releaseAnswer(0);
            ASSERT_TRUE(settleUntil([&] { return OpenWrites::instance().count() == 0; }));
            settle();
            EXPECT_EQ(heard(), QStringList({R"({"title":"One"})"}));
        } else {
            svc.releaseAnswer(0);
            ASSERT_TRUE(settleUntil([&] { return svc.answersKept() == 1; })) << "the second rename never went out";
            EXPECT_NE(store->phase(), Store::Phase::signedOut);
            svc.releaseAnswer(0);
            ASSERT_TRUE(settleUntil([&] { return store->phase() == Store::Phase::signedOut; }));
            EXPECT_EQ(heard(), QStringList({R"({"title":"One"})", R"({"title":"Two"})"}));
            // Both went out before the account's credentials were given up.
            QList<QByteArray> order;
            for (const RecordedRequest& r : svc.requests())
                if (r.method == "PATCH" || r.method == "DELETE") order << r.method;
            EXPECT_EQ(order, QList<QByteArray>({"PATCH", "PATCH", "DELETE"}));
        }
    }
}

// Ctrl+Q while an answer is still coming: it stops as «Стоп» stops it, its
// turn (the question and the words that came) reaches the service before
// the window closes, and nothing of it goes out after, as the stream ends.
TEST_F(QuitWait, AnAnswerStillComingIsStoppedAndItsTurnSavedBeforeTheWindowCloses) {
    Answer coming = Answer::stream(
        {R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"partial"}})"
         "\n\n",
         R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":" rest"}})"
         "\n\n",
         "data: {\"type\":\"message_stop\"}\n\n"});
    coming.stallAfterChunk = 0;
    svc.on("POST", "/api/messages", coming);
    store->session().hold(QString("c"), {}, QString::fromUtf8("Отчёт"), 5);
    store->setDraft(QStringLiteral("question"));
    store->send();
    ASSERT_TRUE(settleUntil([&] {
        return store->running() && !store->messages().isEmpty() && store->messages().last().text == "partial";
    })) << "the answer's first words never came";
    svc.clearRequests();

    quit();
    EXPECT_FALSE(closed()) << "the turn was left behind";
    ASSERT_NO_FATAL_FAILURE(releaseUntilClosed());
    EXPECT_FALSE(store->running());
    const QList<RecordedRequest> puts = svc.requestsTo("PUT", "/api/chats/c");
    ASSERT_EQ(puts.size(), 1) << "the turn never reached the service";
    QStringList turn;
    for (const QJsonValue& m : puts[0].json()["messages"].toArray())
        turn << m["role"].toString() + ": " + m["content"].toString();
    EXPECT_EQ(turn.join(" | ").toStdString(), "user: question | assistant: partial");

    // The stream the double held ends after the window closed.
    svc.resumeStalled();
    settle();
    EXPECT_EQ(svc.requestsTo("PUT", "/api/chats/c").size(), 1);
    EXPECT_TRUE(svc.requestsTo("POST", "/api/messages").isEmpty());
}
