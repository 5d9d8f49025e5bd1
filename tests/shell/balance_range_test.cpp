// The balance as the window shows it, and a top-up whose reply was cut
// short, in the real window: a figure out of range reads "—" in the pill,
// its spoken name and the top-up sheet alike, and a redemption whose reply
// did not parse is told as a failure, never as "+0".
#include <QTest>
#include <cmath>
#include <limits>

#include "design/btn.h"
#include "design/paint_log.h"
#include "design/shell_button.h"
#include "design/t_field.h"
#include "settings/key_in_use_card.h"
#include "shell/top_up_pill.h"
#include "shell/top_up_sheet.h"
#include "shell_fixture.h"
#include "support/real_input.h"
#include "window/app_root.h"
#include "support/shared_state.h"

using namespace tavlen;

namespace {

// Shows the real window over canned replies and reads back the texts it paints. One test puts
// balances beyond the range, then one just inside it, into the store and compares the places that
// show the figure; the other types a key into the top-up sheet and redeems it against a broken
// reply. SetUp loads the balance before it signs in and builds the window, and TearDown drops the
// window before the fixture beneath it.
class BalanceRange : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":2345678,"scope":"7"})")));
        svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
        QCoro::waitFor(store->refreshBalance());
        store->setPhase(Store::Phase::signedIn);
        root = std::make_unique<AppRoot>(*store);
        root->resize(1180, 780);
        root->show();
        settle();
    }
    void TearDown() override {
        root.reset();
        ShellFixture::TearDown();
    }
    // Matches the start of the accessible name, because the balance button's name goes on with the
    // figure; null if the pill or the button is absent.
    ShellButton* pillButton(const QString& name) const {
        auto* pill = root->findChild<TopUpPill*>();
        if (!pill) return nullptr;
        for (auto* b : pill->findChildren<ShellButton*>())
            if (b->accessibleName().startsWith(name)) return b;
        return nullptr;
    }
    TopUpSheet* openSheet() {
        ShellButton* topUp = pillButton("Пополнить");
        if (!topUp) return nullptr;
        RealInput::click(topUp);
        settleUntil([&] { return root->findChild<TopUpSheet*>() != nullptr; });
        return root->findChild<TopUpSheet*>();
    }
    void setBalance(double b) {
        Account a = store->account().value_or(Account{});
        a.balance = b;
        store->setAccount(a);
        settle();
    }
    // Every text the window paints now.
    QStringList painted() {
        const PaintLogGuard paintLogBack;
        PaintLog::setOn(true);
        // Texts are logged as they are painted, so the grab is there to force a paint; its picture
        // is dropped.
        root->grab();
        QStringList shown;
        for (const PaintLog::Text& t : PaintLog::takeTexts()) shown << t.text;
        PaintLog::setOn(false);
        return shown;
    }
    std::unique_ptr<AppRoot> root;
};

}  // namespace

TEST_F(BalanceRange, AFigureOutOfRangeReadsADashEverywhere) {
    TopUpSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    // 2345678 / 1000000 = 2.345678, rounded to 2.35M; this also proves the log catches the figure
    // before dashes are counted.
    ASSERT_TRUE(painted().contains("2.35M"));
    const QString dash = QString::fromUtf8("—");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The limit lies between 9.0e15, used below, and 9.1e15. NaN needs its own case: comparisons
    // such as b > limit are false for it, so a plain bound check lets it through.
    for (const double b : {9.1e15, -9.1e15, 1e300, -1e300, inf, -inf, nan}) {
        SCOPED_TRACE(b);
        setBalance(b);
        EXPECT_EQ(store->balanceShort(), dash);
        EXPECT_EQ(store->balanceText(), dash);
        EXPECT_EQ(TopUpSheet::figure(*store), dash);
        EXPECT_EQ(KeyInUseCard::balanceText(b), dash);
        const QStringList shown = painted();
        EXPECT_GE(shown.count(dash), 2) << shown.join(" | ").toStdString();  // the pill and the sheet
        // A figure that slipped through would show as millions: 9.1e15 gives 9100000000.00M, which
        // has both the M and the run of zeros.
        for (const QString& t : shown) EXPECT_FALSE(t.contains("M") && t.contains("00000")) << t.toStdString();
        ShellButton* pill = pillButton("Баланс");
        ASSERT_TRUE(pill);
        EXPECT_EQ(pill->accessibleName(), "Баланс: — токенов");
    }
    // Just inside the range every form is a figure again.
    setBalance(9.0e15);
    EXPECT_EQ(store->balanceShort(), "9000000000.00M");
    EXPECT_EQ(store->balanceText(), "9 000 000 000 000 000");
    EXPECT_EQ(TopUpSheet::figure(*store), "9000000000.00M");
}

TEST_F(BalanceRange, ATopUpWithACutReplyIsAFailure) {
    // The closing brace is missing, so the body is not valid JSON although the status is 200 and a
    // sum stands in the text.
    svc.on("POST", "/api/redeem", Answer::json(200, QByteArray(R"({"redeemed": 5)")));
    TopUpSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    RealInput::click(sheet->keyField()->editor());
    for (const QChar c : QString("tv_live_abc")) {
        QTest::sendKeyEvent(QTest::Press, sheet->keyField()->editor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, sheet->keyField()->editor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    settle();
    RealInput::click(sheet->redeemButton());
    // An idle sheet is not busy before the request starts either, so the wait also asks for a
    // recorded request.
    ASSERT_TRUE(settleUntil([&] { return !svc.requestsTo("POST", "/api/redeem").isEmpty() && !sheet->busy(); }));
    ASSERT_TRUE(toasts.last());
    EXPECT_EQ(toasts.last()->text, "Не получилось");
    EXPECT_FALSE(toasts.last()->ok);
    EXPECT_FALSE(sheet->done());
    for (const QString& t : painted()) EXPECT_FALSE(t.startsWith("+")) << t.toStdString();
}
