// The connection check against the service double: what it sends, what a
// success and a refusal show, and the balance refresh after a charge.
#include <QJsonArray>

#include "account_fixture.h"
#include "design/test_model_button.h"
#include "service/fmt.h"

using namespace tavlen;

class TestModelTest : public AccountFixture {
protected:
    // The button is given two callbacks instead of the store: one supplies the model id, the other
    // refreshes the balance. Both capture the store as a raw pointer, so the fixture's store must
    // outlive the button.
    TestModelButton* make(Window& w) {
        Store* s = store.get();
        auto* holder = new QWidget;
        auto* b = new TestModelButton([s] { return s->model(); }, [s] { return s->refreshBalance(); }, holder);
        b->setGeometry(20, 20, 600, 120);
        w.hold(holder);
        return b;
    }
};

TEST_F(TestModelTest, SuccessTexts) {
    const struct {
        // No value means that the reply named no charge, and the text then says 0.
        std::optional<double> charged;
        qint64 ms;
        QString want;
    } cases[] = {
        {std::nullopt, 840, "✓ работает · m · списано 0 токенов · 840 мс"},
        {12.34, 5, "✓ работает · m · списано 12,3 токена · 5 мс"},
        {1234.5, 1, "✓ работает · m · списано " + Fmt::nf(1235, 0) + " токенов · 1 мс"},
        // The count takes its Russian form.
        {1, 9, "✓ работает · m · списано 1 токен · 9 мс"},
        {42, 9, "✓ работает · m · списано 42 токена · 9 мс"},
        {11, 9, "✓ работает · m · списано 11 токенов · 9 мс"},
        {101, 9, "✓ работает · m · списано 101 токен · 9 мс"},
        {12.04, 9, "✓ работает · m · списано 12 токенов · 9 мс"},
    };
    // The word form follows the rounded number, not the raw one: 12.04 rounds to 12 and takes
    // "токенов", while 12.34 stays a fraction, "12,3", and takes "токена". The last two digits
    // matter too, as 11 and 101 take different forms.
    for (const auto& c : cases) EXPECT_EQ(TestModelButton::successText("m", c.charged, c.ms), c.want);
}

TEST_F(TestModelTest, SendsOneWordRequestAndRefreshesBalance) {
    store->setModel("gpt-5.5");
    // The charge arrives as a string here and must still be read as a number, shown below as
    // "12,3".
    const Answer reply = Answer::json(200, QByteArray(R"({"content":[],"tavlen":{"charged":"12.34"}})"));
    Answer held;  // answered once the busy button has been looked at
    held.stallBeforeHead = true;
    svc.on("POST", "/api/messages", held);
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":99,"scope":"7"})")));
    Window w(900, 400);
    TestModelButton* b = make(w);
    click(b->button());
    ASSERT_TRUE(b->busy());
    ASSERT_TRUE(b->out());
    // out() pairs a success flag with the text on show.
    EXPECT_EQ(b->out()->second, "Проверяем…");
    click(b->button());  // busy: a second tap sends nothing
    // The held reply can be released only after the request has reached the double, so its arrival
    // is awaited first.
    ASSERT_TRUE(wait([&] { return !svc.requestsTo("POST", "/api/messages").isEmpty(); }));
    svc.answerHeld(reply);
    ASSERT_TRUE(wait([&] { return !b->busy(); }));

    const auto sent = svc.requestsTo("POST", "/api/messages");
    // Counted after the check has ended, so a request from the second click would show up here.
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject body = sent[0].json();
    EXPECT_EQ(body["model"].toString(), "gpt-5.5");
    EXPECT_EQ(body["max_tokens"].toInt(), 16);
    EXPECT_EQ(body["messages"].toArray(),
              QJsonArray({QJsonObject{{"role", "user"}, {"content", "Answer with one word: hello"}}}));
    EXPECT_TRUE(b->out()->first);
    // The measured time differs from run to run, so only the text before and after it is compared.
    EXPECT_TRUE(b->out()->second.startsWith("✓ работает · gpt-5.5 · списано 12,3 токена · "));
    EXPECT_TRUE(b->out()->second.endsWith(" мс"));
    // The account request must come last, after the check's own reply. The store is read right
    // below without another wait, so the refresh has to be finished by the time busy() turns
    // false.
    EXPECT_EQ(svc.requests().last().path, "/api/account");
    ASSERT_TRUE(store->account());
    EXPECT_EQ(store->account()->balance, 99);
}

TEST_F(TestModelTest, RefusalShowsTheErrorWithoutRefresh) {
    // The service's own word on the refusal, wherever its reply object holds it.
    const struct {
        // The first and last cases carry the same error code: a message in the reply wins, and the
        // code picks a text only when there is none.
        Answer answer;
        QString shown;
    } cases[] = {
        {Answer::json(400, QByteArray(R"({"error":"model_not_found","message":"Model not found"})")),
         "Model not found"},
        {Answer::json(403, QByteArray(R"({"type":"error","error":{"type":"permission_error",
            "message":"This key cannot use this model"}})")),
         "This key cannot use this model"},
        // A body that is no JSON object carries no words: the failure's own
        // text stands, in Russian, whoever wrote it.
        {Answer::text(403, "Model is not available for this key"), "Не удалось ответить. Попробуйте ещё раз."},
        {Answer::text(502, "Bad Gateway"), "Не удалось ответить. Попробуйте ещё раз."},
        {Answer::json(400, QByteArray(R"({"error":"model_not_found"})")), "Эта модель сейчас недоступна. Выберите другую."},
    };
    for (const auto& c : cases) {
        svc.on("POST", "/api/messages", c.answer);
        // A new window and button for each case keep the previous result out of out().
        Window w(900, 400);
        TestModelButton* b = make(w);
        click(b->button());
        ASSERT_TRUE(wait([&] { return !b->busy(); }));
        ASSERT_TRUE(b->out());
        EXPECT_FALSE(b->out()->first);
        EXPECT_EQ(b->out()->second, c.shown);
    }
    // Checked once after the loop, so it covers all the refusals together.
    EXPECT_TRUE(svc.requestsTo("GET", "/api/account").isEmpty());
}
