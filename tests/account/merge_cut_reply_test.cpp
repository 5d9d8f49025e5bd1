// A merge whose 200 reply was cut short, in the real window: the key's row
// says it failed and the key stays in the text, where no "+0" is read out
// of a reply that did not parse.
#include "account/merge_page.h"
#include "account_fixture.h"
#include "design/t_text_area.h"
#include "service/api_error.h"
#include "window/app_root.h"

using namespace tavlen;

namespace {
class MergeCutReply : public AccountFixture {};
}  // namespace

TEST_F(MergeCutReply, AMergeWithACutReplyIsAFailedRow) {
    const QString kA = "tv_live_AAAAaaaa1111";
    const QString kB = "tv_live_BBBBbbbb2222";
    svc.on("POST", "/api/redeem", [kA](const RecordedRequest& r) {
        if (r.json()["key"].toString() == kA) return Answer::json(200, QByteArray(R"({"redeemed": 15)"));
        return Answer::json(200, QByteArray(R"({"redeemed":2000})"));
    });
    svc.on("GET", "/api/account", Answer::json(200, QByteArray(R"({"balance":5,"scope":"7"})")));
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    store->setPhase(Store::Phase::signedIn);
    AppRoot root(*store);
    root.resize(1180, 780);
    root.show();
    store->go(Page::merge);
    pump();
    auto* page = root.findChild<MergePage*>();
    ASSERT_TRUE(page);
    click(page->area()->editor());
    typeText(page->area()->editor(), kA + "\n" + kB);
    click(page->mergeButton());
    ASSERT_TRUE(wait([&] { return page->results().size() == 2 && !page->busy(); }));
    EXPECT_FALSE(page->results()[0].ok);
    EXPECT_EQ(page->results()[0].text, "Ошибка: " + APIError::undecodable().errorDescription());
    EXPECT_TRUE(page->results()[1].ok);
    EXPECT_EQ(page->results()[1].text, "+2.0K");
    EXPECT_EQ(page->summary(), "Объединено 1 из 2");
    EXPECT_EQ(page->text(), kA);  // kept, to try again
}
