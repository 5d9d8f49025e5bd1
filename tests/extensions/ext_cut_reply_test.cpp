// A switch whose 200 reply was cut short, in the real window: the switch
// goes back, the failure is told, and no record is filed from nothing.
#include "design/pill.h"
#include "design/t_switch.h"
#include "ext_fixture.h"
#include "extensions/skills_grid.h"
#include "service/translation.h"

namespace {

class ExtCutReply : public ExtFixture {};

}  // namespace

TEST_F(ExtCutReply, ASkillSwitchIsNotFiledFromACutReply) {
    ext->records["tests"] = record("tests", "skill", true);
    ExtensionsPage* page = open(1180, "skills");
    ASSERT_TRUE(page && page->skills());
    svc.on("PUT", "/api/extensions/tests", Answer::json(200, QByteArray(R"({"items": [)")));
    click(page->skills()->toggleOf("tests"));
    EXPECT_TRUE(toastIs(L("The skill was not turned off"), false));
    EXPECT_EQ(svc.requestsTo("PUT", "/api/extensions/tests").size(), 1);
    ASSERT_TRUE(page->ext().item("tests"));
    EXPECT_EQ(page->ext().item("tests")->kind, "skill");
    EXPECT_TRUE(page->ext().item("tests")->enabled);
    ASSERT_TRUE(waitUntil([&] { return page->skills()->toggleOf("tests") != nullptr; }));
    EXPECT_TRUE(page->skills()->toggleOf("tests")->isOn());
    EXPECT_EQ(page->pills()[2]->countText(), "1");
}
