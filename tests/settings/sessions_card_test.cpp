// The sessions card and the security check against the service double: ids
// go into the path as one encoded segment, a session without one cannot be
// ended, and every change reloads the report.
#include "design/text_block.h"
#include "settings/check_row.h"
#include "settings/security_check_card.h"
#include "settings/sessions_card.h"
#include "settings_fixture.h"

using namespace tavlen;

class SessionsCardTest : public SettingsFixture {
protected:
    SessionsCard* card(SettingsPage* page) {
        EXPECT_TRUE(wait([&] { return page->state().sec().has_value(); }));
        pump();
        return find<SessionsCard>();
    }
};

TEST_F(SessionsCardTest, EndAddressesOneEncodedSessionAndReloadsTheReport) {
    routeAll();
    svc.on("DELETE", "/api/account/sessions/s%2F2", Answer::json(200, QByteArray("{}")));
    SettingsPage* page = open(1180, "security");
    SessionsCard* c = card(page);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->rowWidgets().size(), 3);
    // This device and the session without an id offer no End.
    ASSERT_EQ(c->endButtons().size(), 1);
    EXPECT_TRUE(c->signOutButton()->isVisible());
    EXPECT_FALSE(c->legacyNote()->isVisible());

    svc.clearRequests();
    click(c->endButtons()[0]);
    ASSERT_TRUE(wait([&] { return !svc.requestsTo("GET", "/api/account/security").isEmpty(); }));
    ASSERT_EQ(svc.requestsTo("DELETE", "/api/account/sessions/s%2F2").size(), 1);
    EXPECT_EQ(toastText(), "Сеанс завершён");
    for (const RecordedRequest& r : svc.requests()) EXPECT_NE(r.path, "/api/account/sessions/");
}

TEST_F(SessionsCardTest, APieceASessionLacksLeavesNoEmptyGap) {
    // The second session of the report has an address but no last activity
    // and no sign-in time.
    routeAll();
    SettingsPage* page = open(1180, "security");
    SessionsCard* c = card(page);
    ASSERT_TRUE(c);
    QStringList shown;
    for (QWidget* row : c->rowWidgets())
        for (QWidget* w : row->findChildren<QWidget*>())
            if (auto* t = dynamic_cast<TextBlock*>(w); t && t->isVisible()) shown << t->text();
    EXPECT_TRUE(shown.contains("203.0.113.9")) << shown.join(" | ").toStdString();
    for (const QString& t : shown) EXPECT_FALSE(t.contains("·  ·") || t.endsWith("· ")) << t.toStdString();
}

TEST_F(SessionsCardTest, SignOutOthersAsksAndAFailureReloadsNothing) {
    routeAll();
    svc.on("POST", "/api/account/sessions/end-others",
           Answer::json(500, QByteArray(R"({"error":"x","message":"Try later"})")));
    SettingsPage* page = open(1180, "security");
    SessionsCard* c = card(page);
    ASSERT_TRUE(c);
    svc.clearRequests();
    click(c->signOutButton());
    confirmAsk();
    ASSERT_TRUE(wait([&] { return !c->busy(); }));
    EXPECT_EQ(svc.requestsTo("POST", "/api/account/sessions/end-others").size(), 1);
    EXPECT_EQ(toastText(), "Не получилось");
    EXPECT_EQ(toastDetail(), "Try later");
    EXPECT_TRUE(svc.requestsTo("GET", "/api/account/security").isEmpty());
}

TEST_F(SessionsCardTest, RowsAndChecksReadTheReport) {
    const QJsonObject current{{"current", 1}, {"ua", "TavlenMac/1.0"}};
    // A session without a sign-in time drops that piece, label and all.
    EXPECT_EQ(SessionsCard::detail(QJsonObject{{"last_seen", "x"}}), "— · x");
    EXPECT_EQ(SessionsCard::detail(QJsonObject{{"ip", "198.51.100.3"}}), "198.51.100.3");
    EXPECT_EQ(SessionsCard::detail(QJsonObject{{"ip", "198.51.100.3"}, {"created_at", ""}}), "198.51.100.3");
    EXPECT_TRUE(SessionsCard::detail(current).simplified().contains("активна сейчас"));
    // The line breaks only between pieces: a sign-in time stays with its words.
    const QString signedIn = SessionsCard::detail(QJsonObject{{"ip", "198.51.100.3"}, {"created_at", "2026-12-13T23:02:00Z"}});
    EXPECT_EQ(signedIn.count(QChar(' ')), 2) << qPrintable(signedIn);
    EXPECT_EQ(SessionsCard::others(QJsonObject{{"sessions", QJsonArray{current, QJsonObject{}}}}), 1);
    EXPECT_EQ(SessionsCard::others(QJsonObject{}), 0);

    QJsonObject sec = security();
    sec["legacy"] = true;
    sec["sessions"] = QJsonArray{current};
    routeAll();
    svc.on("GET", "/api/account/security", Answer::json(200, sec));
    svc.on("GET", "/api/settings", Answer::json(200, QByteArray(R"({"daily_limit":0})")));
    SettingsPage* page = open(1180, "security");
    SessionsCard* c = card(page);
    ASSERT_TRUE(c);
    // No other session, but older sign-ins may exist: the button and the note.
    EXPECT_TRUE(c->signOutButton()->isVisible());
    EXPECT_TRUE(c->legacyNote()->isVisible());
    ASSERT_TRUE(wait([&] { return page->state().settings().has_value(); }));
    auto* check = find<SecurityCheckCard>();
    ASSERT_TRUE(check);
    ASSERT_EQ(check->rows().size(), 4);
    EXPECT_TRUE(check->rows()[0]->text().contains("GitHub"));
    // A limit of zero is still a limit.
    EXPECT_TRUE(check->rows()[1]->ok());
    EXPECT_EQ(check->rows()[1]->text(), "Ключ в работе тратит не больше 0 токенов за 24 часа, даже если утечёт.");
    EXPECT_TRUE(check->rows()[2]->ok());
}
