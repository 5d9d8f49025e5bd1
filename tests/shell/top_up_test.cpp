// The top-up sheet against the service double: what is sent, what a success
// and each refusal show.
#include <QApplication>
#include <QTest>

#include "design/btn.h"
#include "design/t_field.h"
#include "shell/top_up_sheet.h"
#include "shell_fixture.h"

using namespace tavlen;

class TopUpTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":2345678,"scope":"7"})")));
        QCoro::waitFor(store->refreshBalance());
        sheet = std::make_unique<TopUpSheet>(*store);
        sheet->resize(460, std::max(420, sheet->heightForWidth(460)));
    }
    void type(const QString& key) { sheet->keyField()->setText(key); }
    void waitIdle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->busy(); }, 30000)); }
    std::unique_ptr<TopUpSheet> sheet;
};

TEST_F(TopUpTest, FigureInMillionsOrCompact) {
    EXPECT_EQ(TopUpSheet::figure(*store), "2.35M");
}

TEST_F(TopUpTest, RedeemsTheTrimmedKeyAndShowsTheCredit) {
    svc.on("POST", "/api/redeem", Answer::json(200, QByteArray(R"({"redeemed":50000})")));
    type("  tv_live_abc \n");
    sheet->redeem();
    waitIdle();
    bool found = false;
    for (const auto& r : svc.requests())
        if (r.path == "/api/redeem") {
            EXPECT_EQ(r.json()["key"].toString(), "tv_live_abc");
            found = true;
        }
    EXPECT_TRUE(found);
    ASSERT_TRUE(sheet->done());
    EXPECT_TRUE(sheet->done()->startsWith("+"));
    EXPECT_TRUE(sheet->done()->endsWith("токенов"));
    EXPECT_TRUE(sheet->keyField()->text().isEmpty());
    EXPECT_EQ(svc.requests().last().path, "/api/account");
}

TEST_F(TopUpTest, RefusalsShowTheirNotices) {
    const struct {
        Answer answer;
        QString text;
        bool detail;
    } cases[] = {
        {Answer::json(400, QByteArray(R"({"error":"invalid_key"})")), "Ключ не найден или уже использован", false},
        {Answer::json(500, QByteArray(R"({"error":"boom"})")), "Не получилось", true},
        {Answer::json(401, QByteArray("{}")), "Не получилось", true},
    };
    for (const auto& c : cases) {
        svc.on("POST", "/api/redeem", c.answer);
        toasts.clear();
        type("tv_x");
        sheet->redeem();
        waitIdle();
        ASSERT_TRUE(toasts.last());
        EXPECT_EQ(toasts.last()->text, c.text);
        EXPECT_EQ(toasts.last()->detail.has_value(), c.detail);
        EXPECT_FALSE(toasts.last()->ok);
        EXPECT_EQ(sheet->keyField()->text(), "tv_x");  // kept for correction
        EXPECT_FALSE(sheet->done());
    }
}

TEST_F(TopUpTest, OnlyTheTagEnablesAndSends) {
    for (const char* key : {"TV_live", "tv-live", "   "}) {
        type(key);
        EXPECT_TRUE(sheet->redeemButton()->disabled()) << key;
        sheet->redeem();
        EXPECT_FALSE(sheet->busy()) << key;
    }
    EXPECT_TRUE(svc.requests().size() == 1);  // only the account read of the set-up
    type("tv_");
    EXPECT_FALSE(sheet->redeemButton()->disabled());
}

TEST_F(TopUpTest, Renders) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        sheet->update();
        EXPECT_TRUE(sheet->grab().save(shotPath(QString("topup-%1").arg(theme))));
    }
}

// The key field spans its card, as wide as the step's text above it, at
// every width the sheet takes; the buy button keeps its own width.
TEST_F(TopUpTest, TheKeyFieldSpansItsCard) {
    TField* field = sheet->keyField();
    Btn* buy = nullptr;
    for (Btn* b : sheet->findChildren<Btn*>())
        if (b->accessibleName() == QStringLiteral("Купить токены")) buy = b;
    ASSERT_TRUE(buy);
    sheet->show();
    for (int width : {360, 420, 460, 520}) {
        sheet->resize(width, std::max(420, sheet->heightForWidth(width)));
        QApplication::processEvents();
        QWidget* card = field->parentWidget()->parentWidget();
        const QRect inCard(field->mapTo(card, QPoint()), field->size());
        // From after the step's badge to the card's padding of 16 on the
        // right.
        EXPECT_EQ(inCard.left(), 16 + 28 + 12) << width;
        EXPECT_EQ(card->width() - inCard.right() - 1, 16) << width;
        EXPECT_EQ(buy->width(), buy->sizeHint().width()) << width;
        for (const char* theme : {"dark", "light"}) {
            setTheme(theme);
            sheet->update();
            EXPECT_TRUE(sheet->grab().save(shotPath(QString("topup-%1-%2").arg(width).arg(theme))));
        }
    }
}

// The window closes, and the store goes with it, while a key is being
// redeemed: the late answer, a credit or a refusal, tells nobody and asks the
// service for no balance.
TEST_F(TopUpTest, AnAnswerAfterTheStoreHasGoneTouchesNothing) {
    const QByteArray bodies[] = {R"({"redeemed":50000})", R"({"error":"invalid_key"})"};
    const int statuses[] = {200, 400};
    for (int i = 0; i < 2; ++i) {
        if (!store) {
            store = std::make_unique<Store>();
            sheet = std::make_unique<TopUpSheet>(*store);
        }
        Answer slow = Answer::json(statuses[i], bodies[i]);
        slow.headDelayMs = 150;
        svc.on("POST", "/api/redeem", slow);
        svc.clearRequests();
        type("tv_live_abc");
        sheet->redeem();
        ASSERT_TRUE(svc.waitForRequests(1)) << i;
        sheet.reset();
        store.reset();
        // The answer comes, and then whatever it would have set off.
        QTest::qWait(450);
        EXPECT_TRUE(svc.requestsTo("GET", "/api/account").isEmpty()) << i;
    }
}
