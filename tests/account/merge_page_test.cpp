// Key merging: finding keys in pasted text, the run against the service
// double one key at a time, the result rows and what stays in the text.
#include "account/merge_page.h"
#include "engine/open_writes.h"
#include "design/paint_log.h"
#include "account_fixture.h"
#include "support/shots.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {
const QString kA = "tv_live_AAAAaaaa1111";
const QString kB = "tv_live_BBBBbbbb2222";
const QString kC = "tv_live_CCCCcccc3333";
}  // namespace

TEST(MergeKeys, FoundInText) {
    const struct {
        QString text;
        QStringList keys;
    } cases[] = {
        {"no key here", {}},
        {"tv_live_1234567", {}},
        {"tv_live_12345678", {"tv_live_12345678"}},
        {kA + "\n" + kA, {kA}},
        {"keys: " + kA + ", " + kB + ". done", {kA, kB}},
        {"x" + kA + "," + kB + ".", {kA, kB}},
        {"\"" + kC + "\" " + kA + " " + kC, {kC, kA}},
        {"TV_LIVE_12345678 tv_test_12345678", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(MergePage::keysIn(c.text), c.keys) << c.text.toStdString();
    EXPECT_EQ(MergeResults::mask("tv_live_12345678"), "tv_live_1234…5678");
}

// However long a row's text and however narrow the list, the mask of the
// key is drawn whole and clear of the text: the text wraps beside it while
// there is room for a few words, and goes under it where there is not.
TEST(MergeRows, TheMaskStaysWholeBesideOrAboveAnyText) {
    const QString refusal = QStringLiteral("Ошибка: ") + QStringLiteral("сервис отказал в запросе ").repeated(40);
    const QList<MergeResult> results{{"tv_live_fffffff7abcd", false, refusal}, {"tv_live_ffffffff0001", true, "+2.5M"}};
    for (const int width : {220, 260, 300, 352, 372, 420, 560, 760}) {
        MergeResults list;
        list.resize(width, 100);
        list.setResults(results);
        list.resize(width, list.heightForWidth(width));
        PaintLog::setOn(true);
        PaintLog::takeTexts();
        const QPixmap shot = list.grab();
        const QList<PaintLog::Text> texts = PaintLog::takeTexts();
        PaintLog::setOn(false);
        shot.save(shotPath(QStringLiteral("merge_rows_%1").arg(width)));
        for (const MergeResult& r : results) {
            const PaintLog::Text *key = nullptr, *text = nullptr;
            for (const PaintLog::Text& t : texts) {
                if (t.text == MergeResults::mask(r.key)) key = &t;
                if (t.text == r.text) text = &t;
            }
            ASSERT_TRUE(key && text) << width;
            EXPECT_EQ(key->shown, MergeResults::mask(r.key)) << width;
            EXPECT_FALSE(key->cut) << width;
            EXPECT_LE(key->ink.right(), width - MergeResults::kPadX) << width;
            EXPECT_FALSE(key->ink.intersects(text->ink)) << width << " " << r.text.left(20).toStdString();
            EXPECT_LE(text->ink.right(), width - MergeResults::kPadX + 1) << width;
            // A cut refusal still shows a few words on each line.
            if (!r.ok)
                for (const QString& line : text->lines) EXPECT_GE(line.size(), 6) << width << " " << line.toStdString();
        }
        const bool narrow = MergeResults::places(results[0], width).stacked;
        EXPECT_EQ(narrow, width <= 300) << width;
        // An amount needs little room: it stays beside the key but in the narrowest list.
        EXPECT_EQ(MergeResults::places(results[1], width).stacked, width < 260) << width;
    }
}

class MergePageTest : public AccountFixture {
protected:
    MergePage* open(Window& w) { return w.hold(new MergePage(*store)); }
    static void paste(MergePage* p, const QString& text) {
        p->area()->editor()->setFocus();
        p->area()->editor()->selectAll();
        typeText(p->area()->editor(), text);
        pump();
    }
};

TEST_F(MergePageTest, ButtonAndHintFollowTheText) {
    Answer held;  // the run stays under way while it is looked at
    held.stallBeforeHead = true;
    svc.on("POST", "/api/redeem", held);
    Window w(1180, 780);
    MergePage* p = open(w);
    EXPECT_TRUE(p->mergeButton()->disabled());
    EXPECT_EQ(p->hint(), "1 токен = 1 токен, ничего не теряется.");
    paste(p, kA);
    EXPECT_FALSE(p->mergeButton()->disabled());
    EXPECT_EQ(p->mergeButton()->title(), "Объединить");
    EXPECT_EQ(p->hint(), "Найдено ключей: 1");
    paste(p, kA + " " + kB + " " + kA);
    EXPECT_EQ(p->mergeButton()->title(), "Объединить ключи: 2");
    EXPECT_EQ(p->hint(), "Найдено ключей: 2");
    click(p->mergeButton());  // nothing is answered yet: the run is under way
    EXPECT_TRUE(p->busy());
    EXPECT_EQ(p->mergeButton()->title(), "Объединяем…");
    ASSERT_TRUE(wait([&] {
        svc.answerHeld(Answer::json(200, QByteArray("{}")));
        return !p->busy();
    }));
}

TEST_F(MergePageTest, RunsKeysInOrderAndKeepsTheFailed) {
    // The first two keys are answered when the test has looked at the run.
    svc.on("POST", "/api/redeem", [](const RecordedRequest& r) {
        if (r.json()["key"].toString() == kC) return Answer::json(200, QByteArray("{}"));
        Answer held;
        held.stallBeforeHead = true;
        return held;
    });
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5})")));
    const auto asked = [&](int n) { return wait([&] { return svc.requestsTo("POST", "/api/redeem").size() == n; }); };
    Window w(1180, 780);
    MergePage* p = open(w);
    paste(p, kA + "\n" + kB + "\n" + kC);
    click(p->mergeButton());
    ASSERT_TRUE(p->busy());
    EXPECT_TRUE(p->area()->editor()->isReadOnly());  // no edits under a run
    ASSERT_TRUE(asked(1));
    svc.answerHeld(Answer::json(200, QByteArray(R"({"redeemed":1500000})")));
    ASSERT_TRUE(wait([&] { return p->results().size() == 1; }));
    EXPECT_EQ(p->summary(), "Объединено 1 из 1");  // counts only what was answered
    ASSERT_TRUE(asked(2));
    svc.answerHeld(Answer::json(400, QByteArray(R"({"error":"invalid_key"})")));
    ASSERT_TRUE(wait([&] { return !p->busy(); }));

    const auto sent = svc.requestsTo("POST", "/api/redeem");
    ASSERT_EQ(sent.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sent[i].json(), QJsonObject({{"key", QStringList({kA, kB, kC})[i]}}));
    ASSERT_EQ(p->results().size(), 3);
    EXPECT_TRUE(p->results()[0].ok);
    EXPECT_EQ(p->results()[0].text, "+1.5M");
    EXPECT_FALSE(p->results()[1].ok);
    EXPECT_EQ(p->results()[1].text, "Ключ не найден или уже использован");
    EXPECT_TRUE(p->results()[2].ok);
    EXPECT_EQ(p->results()[2].text, "+0");
    EXPECT_EQ(p->summary(), "Объединено 2 из 3");
    EXPECT_EQ(p->text(), kB);
    EXPECT_EQ(p->area()->text(), kB);
    EXPECT_FALSE(p->area()->editor()->isReadOnly());
    EXPECT_EQ(svc.requests().last().path, "/api/account");
}

TEST_F(MergePageTest, ErrorTexts) {
    svc.on("POST", "/api/redeem", [](const RecordedRequest& r) {
        const QString key = r.json()["key"].toString();
        if (key == kA) return Answer::json(400, QByteArray(R"({"error":"same_key"})"));
        if (key == kB) return Answer::json(500, QByteArray(R"({"error":"boom","message":"Broken"})"));
        Answer cut;
        cut.raw = QByteArray();  // the connection closes without a reply
        return cut;
    });
    Window w(1180, 780);
    MergePage* p = open(w);
    paste(p, kA + " " + kB + " " + kC);
    click(p->mergeButton());
    ASSERT_TRUE(wait([&] { return !p->busy(); }));
    ASSERT_EQ(p->results().size(), 3);
    EXPECT_EQ(p->results()[0].text, "Ключ нельзя объединить с самим собой");
    EXPECT_EQ(p->results()[1].text, "Ошибка: Broken");
    EXPECT_TRUE(p->results()[2].text.startsWith("Ошибка: "));
    EXPECT_GT(p->results()[2].text.size(), QString("Ошибка: ").size());
    for (const auto& r : p->results()) EXPECT_FALSE(r.ok);
    EXPECT_EQ(p->text(), kA + "\n" + kB + "\n" + kC);
    EXPECT_EQ(p->summary(), "Объединено 0 из 3");
    // The balance is refreshed all the same.
    EXPECT_EQ(svc.requestsTo("GET", "/api/account").size(), 1);
}

// Each row's amount, and a failure's text, reads on one line with its whole
// text painted, and the amounts in narrow windows too: the text's place is
// made as wide as its advance, and that place holds it.
TEST_F(MergePageTest, AmountsAndFailuresReadOnOneLine) {
    const struct {
        QString key;
        int redeemed;  // -1: refused
        QString shown;
    } rows[] = {{"tv_live_00000001", 250000, "+250K"},  {"tv_live_00000002", 50000, "+50K"},
                {"tv_live_00000003", 1200000, "+1.2M"}, {"tv_live_00000004", 999, "+999"},
                {"tv_live_00000005", 12000000, "+12M"}, {"tv_live_00000006", -1, "Ключ не найден или уже использован"}};
    svc.on("POST", "/api/redeem", [&rows](const RecordedRequest& r) {
        for (const auto& row : rows)
            if (row.key == r.json()["key"].toString() && row.redeemed >= 0)
                return Answer::json(200, QStringLiteral(R"({"redeemed":%1})").arg(row.redeemed).toUtf8());
        return Answer::json(400, QByteArray(R"({"error":"invalid_key"})"));
    });
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5})")));
    for (const int width : {1180, 900, 768, 700, 640, 600, 420, 400}) {
        Window w(width, 900);
        MergePage* p = open(w);
        QStringList keys;
        for (const auto& row : rows) keys << row.key;
        paste(p, keys.join(QLatin1Char('\n')));
        click(p->mergeButton());
        ASSERT_TRUE(wait([&] { return !p->busy(); })) << width;
        ASSERT_EQ(p->results().size(), std::size(rows)) << width;
        // The page drawn whole, what lies below the fold too.
        const PaintLogGuard paintLogBack;
        PaintLog::setOn(true);
        PaintLog::takeTexts();
        for (QScrollArea* area : p->findChildren<QScrollArea*>())
            if (area->widget()) area->widget()->grab();
        const QList<PaintLog::Text> texts = PaintLog::takeTexts();
        PaintLog::setOn(false);
        for (const auto& row : rows) {
            const PaintLog::Text* seen = nullptr;
            for (const PaintLog::Text& t : texts)
                if (t.widget && t.text == row.shown) seen = &t;
            ASSERT_TRUE(seen) << width << " " << row.shown.toStdString();
            // A failure's words take at most a little over half a narrow
            // row, and wrap there only where a word ends.
            if (row.redeemed >= 0 || width == 1180)
                EXPECT_EQ(seen->lines, QStringList({row.shown})) << width << " " << row.shown.toStdString();
            EXPECT_EQ(seen->lines.join(QLatin1Char(' ')), row.shown) << width;
            EXPECT_FALSE(seen->cut) << width << " " << row.shown.toStdString();
            EXPECT_LE(seen->ink.right(), seen->widget->width()) << width << " " << row.shown.toStdString();
            // The key's mask keeps all its sixteen characters at every
            // width, clear of the row's text.
            const QString mask = MergeResults::mask(row.key);
            const PaintLog::Text* key = nullptr;
            for (const PaintLog::Text& t : texts)
                if (t.widget == seen->widget && t.text == mask) key = &t;
            ASSERT_TRUE(key) << width << " " << mask.toStdString();
            EXPECT_EQ(key->shown, mask) << width;
            EXPECT_FALSE(key->cut) << width << " " << mask.toStdString();
            EXPECT_EQ(key->fit, TextFit::whole) << width;
            EXPECT_LE(key->ink.right(), key->widget->width()) << width << " " << mask.toStdString();
            EXPECT_FALSE(key->ink.intersects(seen->ink)) << width << " " << row.shown.toStdString();
        }
    }
}

// The window closes, store and page with it, while a key is out: the run
// ends its requests on its own and asks for no balance for a store that is
// gone.
TEST_F(MergePageTest, AWindowClosedMidRunLeavesTheStoreAlone) {
    svc.on("POST", "/api/redeem", [](const RecordedRequest&) {
        Answer a = Answer::json(200, QByteArray(R"({"redeemed":1000})"));
        a.headDelayMs = 150;
        return a;
    });
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5})")));
    {
        Window w(1180, 780);
        MergePage* p = open(w);
        paste(p, kA + "\n" + kB);
        click(p->mergeButton());
        ASSERT_TRUE(svc.waitForRequests(1));
    }
    store.reset();
    ASSERT_TRUE(wait([&] { return svc.requestsTo("POST", "/api/redeem").size() == 2; }));
    QTest::qWait(450);
    EXPECT_TRUE(svc.requestsTo("GET", "/api/account").isEmpty());
}

// The account is left while the first key is out: its answer tells nobody,
// the keys after it are never sent under the next account, and no balance
// is read for an account gone.
TEST_F(MergePageTest, KeysLeftWhenTheAccountIsLeftAreNeverSent) {
    svc.on("POST", "/api/redeem", Answer::json(200, QByteArray(R"({"redeemed":1000})")));
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5})")));
    svc.holdAnswers([](const RecordedRequest& r) { return r.path == "/api/redeem"; });
    Window w(1180, 780);
    MergePage* p = open(w);
    paste(p, kA + "\n" + kB + "\n" + kC);
    click(p->mergeButton());
    ASSERT_TRUE(wait([&] { return svc.answersKept() == 1; }));
    OpenWrites::instance().drop();
    svc.holdAnswers({});
    svc.releaseAnswer();
    ASSERT_TRUE(wait([&] { return !p->busy(); }));
    EXPECT_EQ(svc.requestsTo("POST", "/api/redeem").size(), 1);
    EXPECT_TRUE(svc.requestsTo("GET", "/api/account").isEmpty());
}
