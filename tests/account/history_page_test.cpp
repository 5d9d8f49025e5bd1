// The request history page against the service double: the requests it
// makes, the pager and the page-size menu through real clicks, failures and
// stale replies.
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "account/history_page.h"
#include "account_fixture.h"
#include "design/menu_row.h"
#include "support/seen_texts.h"

using namespace tavlen;

namespace {

// A reply of `count` rows out of `total`.
Answer page(int count, const QJsonValue& total) {
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject{{"time", "2026-05-01T12:30:45Z"}, {"model", "m"}, {"charged", i}});
    return Answer::json(200, QJsonObject{{"items", items}, {"total", total}});
}

// Serves "/api/history" from a log of `total` rows, as the service pages it.
ServiceDouble::Handler log(int total) {
    return [total](const RecordedRequest& r) {
        const QUrlQuery q(QUrl("http://x" + QString::fromUtf8(r.path)).query());
        const int limit = q.queryItemValue("limit").toInt(), offset = q.queryItemValue("offset").toInt();
        return page(std::clamp(total - offset, 0, limit), total);
    };
}

}  // namespace

class HistoryPageTest : public AccountFixture {
protected:
    HistoryPage* open(Window& w) { return w.hold(new HistoryPage(*store, w.menus)); }
    QStringList paths() const {
        QStringList out;
        for (const auto& r : svc.requestsTo("GET", "/api/history")) out << QString::fromUtf8(r.path);
        return out;
    }
};

TEST_F(HistoryPageTest, SpinnerThenFirstPage) {
    Answer held;
    held.stallBeforeHead = true;
    svc.on("GET", "/api/history", held);
    Window w(1180, 780);
    HistoryPage* p = open(w);
    EXPECT_FALSE(p->items());  // the spinner until the first reply
    ASSERT_TRUE(wait([&] { return !svc.requestsTo("GET", "/api/history").isEmpty(); }));
    const RecordedRequest asked = svc.requestsTo("GET", "/api/history").value(0);
    svc.answerHeld(log(60)(asked));
    ASSERT_TRUE(wait([&] { return p->items().has_value(); }));
    EXPECT_EQ(paths(), QStringList{"/api/history?limit=25&offset=0"});
    EXPECT_EQ(p->items()->size(), 25);
    EXPECT_EQ(HistoryPage::rangeText(p->offset(), 25, p->total()), "1–25 из 60");
    EXPECT_TRUE(p->backButton()->disabled());
    EXPECT_FALSE(p->nextButton()->disabled());
}

TEST_F(HistoryPageTest, NextAndBackWalkThePages) {
    svc.on("GET", "/api/history", log(60));
    Window w(1180, 780);
    HistoryPage* p = open(w);
    ASSERT_TRUE(wait([&] { return p->items().has_value(); }));
    click(p->nextButton());
    ASSERT_TRUE(wait([&] { return !p->loading(); }));
    click(p->nextButton());
    ASSERT_TRUE(wait([&] { return !p->loading(); }));
    EXPECT_EQ(p->offset(), 50);
    EXPECT_EQ(p->items()->size(), 10);
    EXPECT_EQ(HistoryPage::rangeText(50, 10, 60), "51–60 из 60");
    EXPECT_TRUE(p->nextButton()->disabled());
    click(p->nextButton());  // disabled: nothing is asked
    click(p->backButton());
    ASSERT_TRUE(wait([&] { return !p->loading(); }));
    EXPECT_EQ(paths(), QStringList({"/api/history?limit=25&offset=0", "/api/history?limit=25&offset=25",
                                    "/api/history?limit=25&offset=50", "/api/history?limit=25&offset=25"}));
}

TEST_F(HistoryPageTest, TheWaitingPagerShowsThePageAskedFor) {
    // While the next page is on its way the pager already shows where the
    // user is going: its range, and Back that leads back.
    svc.on("GET", "/api/history", [](const RecordedRequest& r) {
        Answer a = log(60)(r);
        if (r.path.contains("offset=25")) a.headDelayMs = 1500;
        return a;
    });
    Window w(1180, 780);
    HistoryPage* p = open(w);
    ASSERT_TRUE(wait([&] { return p->items().has_value(); }));
    EXPECT_EQ(p->rangeLabel()->text(), "1–25 из 60");
    click(p->nextButton());
    ASSERT_TRUE(p->loading());
    EXPECT_EQ(p->offset(), 25);
    EXPECT_EQ(p->rangeLabel()->text(), "26–50 из 60");
    EXPECT_FALSE(p->backButton()->disabled());
    ASSERT_TRUE(wait([&] { return !p->loading(); }));
    EXPECT_EQ(p->rangeLabel()->text(), "26–50 из 60");
}

TEST_F(HistoryPageTest, PageSizeMenuReturnsToTheStart) {
    svc.on("GET", "/api/history", log(300));
    Window w(1180, 780);
    HistoryPage* p = open(w);
    ASSERT_TRUE(wait([&] { return p->items().has_value(); }));
    click(p->nextButton());
    ASSERT_TRUE(wait([&] { return !p->loading() && p->offset() == 25; }));

    auto pick = [&](const QString& title) {
        click(p->sizeButton());
        ASSERT_TRUE(wait([&] { return w.layer->isVisible(); }));
        MenuRow* row = nullptr;
        for (MenuRow* r : w.layer->findChildren<MenuRow*>())
            if (r->title() == title && r->isVisible()) row = r;
        ASSERT_TRUE(row) << title.toStdString();
        click(row);
    };
    pick("100");
    ASSERT_TRUE(wait([&] { return !p->loading() && p->items()->size() == 100; }));
    EXPECT_EQ(p->limit(), 100);
    EXPECT_EQ(p->offset(), 0);
    EXPECT_EQ(paths().last(), "/api/history?limit=100&offset=0");
    const qsizetype asked = paths().size();
    pick("100");  // the same size at offset 0 asks nothing
    pump();
    EXPECT_EQ(paths().size(), asked);
}

TEST_F(HistoryPageTest, TotalReadings) {
    const struct {
        QJsonValue total;
        int want;
    } cases[] = {{12.9, 12}, {"120", 120}, {QJsonValue(), 0}, {"many", 0}, {1e300, 0}, {-3.5, -3}};
    for (const auto& c : cases) {
        QJsonObject reply{{"items", QJsonArray()}};
        if (!c.total.isNull()) reply.insert("total", c.total);
        EXPECT_EQ(HistoryPage::totalFrom(J(QJsonValue(reply))["total"]), c.want);
    }
    EXPECT_EQ(HistoryPage::rangeText(0, 0, 0), "0–0 из 0");
    // Rows that are not an array still leave the total in use.
    EXPECT_EQ(HistoryPage::rangeText(50, 0, 120), "51–50 из 120");
}

TEST_F(HistoryPageTest, EmptyHistoryDisablesBoth) {
    svc.on("GET", "/api/history", page(0, 0));
    Window w(1180, 780);
    HistoryPage* p = open(w);
    ASSERT_TRUE(wait([&] { return p->items().has_value(); }));
    EXPECT_TRUE(p->table()->isVisible());
    EXPECT_EQ(p->table()->layout(), RequestTable::Layout::empty);
    EXPECT_TRUE(p->backButton()->disabled());
    EXPECT_TRUE(p->nextButton()->disabled());
}

TEST_F(HistoryPageTest, FailureIsShownWithRetry) {
    svc.queue("GET", "/api/history", {Answer::json(500, QByteArray(R"({"error":"boom"})")), page(3, 3)});
    Window w(1180, 780);
    HistoryPage* p = open(w);
    ASSERT_TRUE(wait([&] { return p->failure().has_value(); }));
    EXPECT_FALSE(p->table()->isVisible());  // a failure, not an empty list
    EXPECT_TRUE(p->retryButton()->isVisible());
    EXPECT_TRUE(p->nextButton()->disabled());
    click(p->retryButton());
    ASSERT_TRUE(wait([&] { return !p->failure() && !p->loading(); }));
    EXPECT_EQ(p->items()->size(), 3);
    EXPECT_TRUE(p->table()->isVisible());
    EXPECT_EQ(paths().size(), 2);
}

TEST_F(HistoryPageTest, StaleReplyIsDropped) {
    // The first page answers late; the user has moved on by then.
    Answer slow = page(25, 100);
    slow.headDelayMs = 400;
    svc.on("GET", "/api/history?limit=25&offset=0", slow);
    svc.on("GET", "/api/history?limit=25&offset=25", page(7, 100));
    svc.on("GET", "/api/history?limit=100&offset=0", page(3, 3));
    Window w(1180, 780);
    HistoryPage* p = open(w);
    ASSERT_TRUE(wait([&] { return p->items().has_value(); }));
    EXPECT_EQ(p->items()->size(), 25);
    // Now the first page is slow again and a later one overtakes it.
    click(p->nextButton());
    ASSERT_TRUE(wait([&] { return !p->loading(); }));
    click(p->backButton());
    click(p->nextButton());
    ASSERT_TRUE(wait([&] { return !p->loading(); }));
    QTest::qWait(600);
    pump();
    EXPECT_EQ(p->offset(), 25);
    EXPECT_EQ(p->items()->size(), 7);
}

// The narrow list reads each row as what it did to the balance, with one
// sign: a charge comes off ("−"), a negative one gave tokens back ("+"), and
// one that cannot be shown has none.
TEST_F(HistoryPageTest, TheNarrowListGivesEachChargeOneSign) {
    const struct {
        double charged;
        const char* shown;
    } cases[] = {{12.5, "−12,5"}, {-12.5, "+12,5"}, {1e300, "—"}, {-1e300, "—"}, {0, "−0"}, {-0.04, "−0"}, {-150.5, "+150,5"}};
    QJsonArray items;
    for (const auto& c : cases)
        items.append(QJsonObject{{"time", "2026-05-01T12:30:45Z"}, {"model", "m"}, {"charged", c.charged}});
    svc.on("GET", "/api/history", Answer::json(200, QJsonObject{{"items", items}, {"total", items.size()}}));
    Window w(700, 1400);
    HistoryPage* p = open(w);
    ASSERT_TRUE(wait([&] { return p->items().has_value(); }));
    ASSERT_EQ(p->table()->layout(), RequestTable::Layout::narrow);
    // Painted once the page has laid the rows out at their full height.
    RequestTable* table = p->table();
    ASSERT_TRUE(wait([&] { return table->height() >= table->heightForWidth(table->width()); }));
    QStringList charges;
    const QList<SeenTexts::Seen> seen = SeenTexts::paintedIn(&w.root, p->table());
    for (const SeenTexts::Seen& s : seen)
        if (s.shown.startsWith(QChar(0x2212)) || s.shown.startsWith('+') || s.shown.startsWith(QChar(0x2014)))
            charges << s.shown;
    QStringList want;
    for (const auto& c : cases) want << QString::fromUtf8(c.shown);
    EXPECT_EQ(charges, want);
}

// A model id or a time from the log is shown as another party's words are:
// an override in it never reverses what the row reads, in either form.
TEST_F(HistoryPageTest, IdsAndTimesFromTheLogNeverSteerTheirDrawing) {
    const QJsonArray items{
        QJsonObject{{"time", QString::fromUtf8("\u202e2026-05-01 вчера")}, {"model", QString::fromUtf8("\u202eevil-model\u0007")}},
        QJsonObject{{"time", "2026-05-01T12:30:45Z"}, {"model", QString::fromUtf8("gpt-image-1\u2067")}}};
    svc.on("GET", "/api/history", Answer::json(200, QJsonObject{{"items", items}, {"total", 2}}));
    for (const int width : {700, 1180}) {
        SCOPED_TRACE(width);
        Window w(width, 900);
        HistoryPage* p = open(w);
        ASSERT_TRUE(wait([&] { return p->items().has_value(); }));
        RequestTable* table = p->table();
        ASSERT_TRUE(wait([&] { return table->height() >= table->heightForWidth(table->width()); }));
        const QList<SeenTexts::Seen> seen = SeenTexts::paintedIn(&w.root, table);
        for (const QString& f : SeenTexts::steered(seen)) ADD_FAILURE() << f.toStdString();
        EXPECT_FALSE(SeenTexts::named(seen, "evil-model").isEmpty());
        EXPECT_FALSE(SeenTexts::named(seen, QString::fromUtf8("Sketchworks · gpt-image-1")).isEmpty());
        EXPECT_FALSE(SeenTexts::named(seen, QString::fromUtf8("2026-05-01 вчера")).isEmpty());
        EXPECT_TRUE(p->table()->readerRowText(0).contains("evil-model"));
        EXPECT_FALSE(p->table()->readerRowText(0).contains(QChar(0x202E)));
    }
}
