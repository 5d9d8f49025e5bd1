// A record read as a reply of another shape (an item that is no object, a
// total left out, a member of another kind) is a failure like one that did
// not come: the card offers «Повторить» beside what it showed before, which
// stays, and the store files nothing of it. What the service may leave out
// (a key's members, a key's payments, a report's parts) is still read.
#include <functional>

#include "design/text_block.h"
#include "settings/key_in_use_card.h"
#include "settings/keys_card.h"
#include "settings/sessions_card.h"
#include "settings_fixture.h"
#include "shell/top_up_pill.h"
#include "design/shell_button.h"
#include "state/keys_record.h"
#include "state/payments_record.h"
#include "state/security_record.h"
#include "support/shots.h"

using namespace tavlen;

namespace {

class ReplyShapes : public SettingsFixture {};

template <class W>
QWidget* shown(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (dynamic_cast<W*>(w) && w->isVisible()) return w;
    return nullptr;
}

// Whether a visible text block in `w` holds `part`.
bool showsText(QWidget* w, const QString& part) {
    // By dynamic_cast: a text block declares no meta-object of its own.
    for (QWidget* c : w->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<TextBlock*>(c); t && t->isVisible() && t->text().contains(part)) return true;
    return false;
}

Btn* retryIn(QWidget* w) {
    if (!w) return nullptr;
    for (Btn* b : w->findChildren<Btn*>())
        if (b->isVisible() && b->title() == QStringLiteral("Повторить")) return b;
    return nullptr;
}

struct Record {
    const char* name;
    QByteArray path;
    const char* sub;
    QWidget* (*holder)(QWidget* root);
    // A text the good reply shows, which a bad one leaves shown.
    QString kept;
    // The store's record: whether its last read failed, whether it still
    // holds what the good reply brought, and whether a read is out.
    std::function<bool(Store&)> failed;
    std::function<bool(Store&)> holdsGood;
    std::function<bool(Store&)> loading;
    // Replies of another shape.
    std::vector<QByteArray> bad;
    // Replies that leave out only what the service may leave out.
    std::vector<QByteArray> fine;
};

const QByteArray kTotals = R"("received":5000000,"spent":1200,"requests":2,"balance":4998800)";
const QByteArray kOtherTotals = R"("received":7,"spent":1,"requests":1,"balance":6)";

std::vector<Record> records() {
    return {
        {"keys",
         "/api/account/keys",
         "",
         &shown<KeysCard>,
         QString::fromUtf8("tv_live_cd34…1a2b"),
         [](Store& s) { return s.keys().failed(); },
         [](Store& s) { return s.keys().keys() && s.keys().keys()->size() == 3; },
         [](Store& s) { return s.keys().loading(); },
         {R"({"items":[1,2,3,4]})", R"({"items":["tv_live_x"]})", R"({"items":[null]})", R"({"items":{"user_id":7}})",
          R"({})", R"({"items":[{"user_id":"seven"}]})", R"({"items":[{"user_id":true}]})",
          R"({"items":[{"key_prefix":{"text":"tv"}}]})", R"({"items":[{"balance":"lots"}]})",
          R"({"items":[{"usable":"yes"}]})", R"({"items":[{"selected":[true]}]})"},
         {R"({"items":[]})", R"({"items":[{}]})", R"({"items":[{"user_id":"7","key_prefix":null,"usable":1}]})"}},
        {"payments",
         "/api/payments",
         "",
         &shown<KeyInUseCard>,
         QStringLiteral("tp_1"),
         [](Store& s) { return s.payments().failed(); },
         [](Store& s) { return s.payments().payments() && (*s.payments().payments())["received"].num() == 5000000; },
         [](Store& s) { return s.payments().loading(); },
         {R"({"spent":1200,"requests":2,"balance":1,"items":[]})", R"({"received":1,"requests":2,"balance":1})",
          R"({"received":1,"spent":1,"balance":1})", R"({"received":1,"spent":1,"requests":2})",
          R"({"received":"lots","spent":1,"requests":2,"balance":1})",
          R"({"received":1,"spent":1,"requests":2,"balance":true})", "{" + kTotals + R"(,"items":{}})",
          "{" + kTotals + R"(,"items":[1]})", "{" + kTotals + R"(,"items":[{"id":"tp_2"}]})",
          "{" + kTotals + R"(,"items":[{"tokens":"five"}]})",
          "{" + kTotals + R"(,"items":[{"tokens":5,"kind":false}]})",
          "{" + kTotals + R"(,"items":[{"tokens":5,"at":{"day":2}}]})"},
         {"{" + kOtherTotals + "}", "{" + kOtherTotals + R"(,"items":null})",
          "{" + kOtherTotals + R"(,"items":[{"tokens":5}]})",
          "{" + kOtherTotals + R"(,"items":[{"tokens":"5","id":17,"kind":"merge"}]})"}},
        {"security report",
         "/api/account/security",
         "security",
         &shown<SessionsCard>,
         QStringLiteral("203.0.113.9"),
         [](Store& s) { return s.security().failed(); },
         [](Store& s) { return s.security().report() && (*s.security().report())["sessions"].array().size() == 3; },
         [](Store& s) { return s.security().loading(); },
         {R"({"sessions":{}})", R"({"sessions":[1]})", R"({"sessions":"none"})",
          R"({"sessions":[{"id":"s1","current":"yes"}]})", R"({"sessions":[{"id":{"n":1}}]})",
          R"({"sessions":[{"id":"s1","ip":["203.0.113.9"]}]})", R"({"profile":[]})",
          R"({"profile":{"name":{"first":"Anna"}}})", R"({"logins":"none"})", R"({"logins":{}})",
          R"({"logins":[2]})", R"({"logins":[{"at":true}]})", R"({"legacy":"no"})"},
         {R"({})", R"({"sessions":[],"logins":[],"legacy":false,"profile":null})",
          R"({"sessions":[{}],"logins":[{}]})", R"({"sessions":[{"id":3,"current":1}],"logins":[{"ip":"1.2.3.4"}]})"}},
    };
}

}  // namespace

TEST_F(ReplyShapes, ARecordOfAnotherShapeFailsWithItsRetryAndKeepsWhatWasShown) {
    for (const Record& r : records()) {
        SCOPED_TRACE(r.name);
        root.reset();
        routeAll();
        open(1180, r.sub);
        QWidget* holder = nullptr;
        ASSERT_TRUE(wait([&] {
            holder = r.holder(root.get());
            return holder && showsText(holder, r.kept);
        })) << "the good reply was never shown";
        ASSERT_TRUE(r.holdsGood(*store));
        // The page built again asks its records to read again, answered with `reply`.
        const auto readAgain = [&](const QByteArray& reply) {
            svc.on("GET", r.path, Answer::json(200, reply));
            const qsizetype before = svc.requestsTo("GET", r.path).size();
            store->go(Page::code);
            pump();
            store->go(Page::settings, r.sub);
            return wait([&] { return svc.requestsTo("GET", r.path).size() > before && !r.loading(*store); });
        };

        for (const QByteArray& reply : r.bad) {
            SCOPED_TRACE(reply.toStdString());
            ASSERT_TRUE(readAgain(reply));
            pump();
            EXPECT_TRUE(r.failed(*store)) << "filed as if it had said something";
            EXPECT_TRUE(r.holdsGood(*store)) << "what was filed before went";
            holder = r.holder(root.get());
            ASSERT_TRUE(holder);
            EXPECT_TRUE(retryIn(holder)) << "no retry";
            EXPECT_TRUE(showsText(holder, r.kept)) << "what was shown went";
            // The failure beside what stays, to be looked at once laid out.
            if (&reply == &r.bad.front()) {
                for (int i = 0; i < 20; ++i) pump();
                root->grab().save(shotPath(QStringLiteral("reply-shape-%1").arg(QString(r.name).replace(' ', '-'))));
            }
        }

        // The retry, answered properly, clears the failure.
        routeAll();
        ASSERT_TRUE(retryIn(holder));
        click(retryIn(holder));
        ASSERT_TRUE(wait([&] { return !r.failed(*store) && !r.loading(*store); }));
        pump();
        EXPECT_FALSE(retryIn(r.holder(root.get())));

        // What the service may leave out is read as the cards read it.
        for (const QByteArray& reply : r.fine) {
            SCOPED_TRACE(reply.toStdString());
            ASSERT_TRUE(readAgain(reply));
            EXPECT_FALSE(r.failed(*store));
            EXPECT_FALSE(r.holdsGood(*store));
        }
    }
}

// A read of the balance (after an answer, on the window's activation) that
// brings no balance, or one of another kind, failed: the balance shown stays,
// in the top bar and in the store, never blanked to "—".
TEST_F(ReplyShapes, ABalanceReadWithoutABalanceKeepsTheBalanceShown) {
    routeAll();
    open(1180, "");
    TopUpPill* pill = nullptr;
    ASSERT_TRUE(wait([&] {
        pill = root->findChild<TopUpPill*>();
        return pill && pill->isVisible();
    }));
    const QString shown = pill->balanceButton()->accessibleName();
    ASSERT_EQ(shown, QString::fromUtf8("Баланс: 1 234 токенов"));
    QJsonObject noBalance = account();
    noBalance.remove("balance");
    QJsonObject nullBalance = account();
    nullBalance["balance"] = QJsonValue::Null;
    QJsonObject textBalance = account();
    textBalance["balance"] = "1234";
    for (const QJsonObject& reply : {noBalance, nullBalance, textBalance}) {
        SCOPED_TRACE(QJsonDocument(reply).toJson(QJsonDocument::Compact).toStdString());
        svc.on("GET", "/api/account", Answer::json(200, reply));
        const qsizetype before = svc.requestsTo("GET", "/api/account").size();
        QCoro::waitFor(store->refreshBalance());
        ASSERT_GT(svc.requestsTo("GET", "/api/account").size(), before);
        pump();
        ASSERT_TRUE(store->account() && store->account()->balance);
        EXPECT_EQ(*store->account()->balance, 1234.4);
        EXPECT_EQ(store->balanceShort(), "1.2K");
        EXPECT_EQ(pill->balanceButton()->accessibleName(), shown);
    }
    // A read that brings one shows it.
    QJsonObject more = account();
    more["balance"] = 2000;
    svc.on("GET", "/api/account", Answer::json(200, more));
    QCoro::waitFor(store->refreshBalance());
    pump();
    EXPECT_EQ(store->balanceShort(), "2.0K");
    EXPECT_EQ(pill->balanceButton()->accessibleName(), QString::fromUtf8("Баланс: 2 000 токенов"));
}
