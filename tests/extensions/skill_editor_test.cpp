// The skill editor: front matter taken apart on paste, the limits of its
// fields, and saving and deleting through the real window.
#include "design/btn.h"
#include "design/t_field.h"
#include "design/t_text_area.h"
#include "ext_fixture.h"
#include "extensions/create_skill_banner.h"
#include "extensions/danger_link.h"
#include "extensions/ext_store.h"
#include "extensions/skill_editor.h"
#include "extensions/skills_grid.h"
#include "extensions/card_shell.h"
#include "design/pill.h"
#include "design/shell_button.h"
#include "service/translation.h"

namespace {

class SkillEdit : public ExtFixture {};

// One sample packs in several parsing rules: the case of a key does not matter, both kinds of
// quotes come off, the colon inside the description stays, the unknown key is dropped, and the
// second name does not replace the first.
const QString kFile =
    "---\nName: \"Reviewer\"\ndescription: 'When: reviewing'\nother: x\nname: Second\n---\n\n# Steps\n";

}  // namespace

TEST(SkillFrontMatter, PastedFilesAreTakenApartOnlyIntoBlankInstructions) {
    struct Case {
        const char* name;
        SkillEditor::Draft before;
        QString pasted;
        SkillEditor::Draft after;
    };
    // One character over the limit of 60, so the case that uses it must lose exactly one.
    const QString sixtyOne(61, QChar('n'));
    // Taking apart needs blank instructions, a fence on the very first line and a closing fence;
    // otherwise the pasted text becomes the instructions unchanged. In the last case the empty
    // piece before the first colon is not taken as the key, so :name: z still gives z.
    const Case cases[] = {
        {"whole file", {}, kFile, {"Reviewer", "When: reviewing", "# Steps"}},
        {"a typed name stays", {"Mine", "", ""}, kFile, {"Mine", "When: reviewing", "# Steps"}},
        {"into text it is literal", {"", "", "x"}, kFile, {"", "", kFile}},
        {"a leading blank line is literal", {}, "\n" + kFile, {"", "", "\n" + kFile}},
        {"no closing fence is literal", {}, "---\nname: a\nbody", {"", "", "---\nname: a\nbody"}},
        {"a long name is cut", {}, "---\nname: " + sixtyOne + "\n---\nb", {QString(60, QChar('n')), "", "b"}},
        {"a leading colon does not use up the split", {}, "---\n:name: z\n---\nb", {"z", "", "b"}},
    };
    for (const Case& c : cases) {
        SkillEditor::Draft d = c.before;
        // onBody changes the draft in place, hence the copy. It is given the whole new body, while
        // the text from before is read from the draft.
        SkillEditor::onBody(d, c.pasted);
        EXPECT_EQ(d.name, c.after.name) << c.name;
        EXPECT_EQ(d.desc, c.after.desc) << c.name;
        EXPECT_EQ(d.text, c.after.text) << c.name;
    }
}

TEST_F(SkillEdit, TheBannerWritesANewSkillThatIsOnAndOwn) {
    ExtensionsPage* page = open();
    ASSERT_TRUE(page && page->banner());
    click(page->banner()->createButton());
    SkillEditor* e = sheet<SkillEditor>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->title(), L("New skill"));
    EXPECT_FALSE(e->deleteButton());
    EXPECT_TRUE(e->saveButton()->disabled());
    EXPECT_EQ(store->subPage(), "");  // the tab stays
    type(e->nameField()->editor(), QString(70, QChar('a')));
    EXPECT_EQ(e->nameField()->text().size(), 60);
    // Blanks alone do not count as instructions, so saving stays off.
    type(e->area()->editor(), "   ");
    EXPECT_TRUE(e->saveButton()->disabled());
    // Typing adds to the three blanks already there, and the request checked below carries them
    // untrimmed.
    type(e->area()->editor(), "Be brief.");
    EXPECT_FALSE(e->saveButton()->disabled());
    shoot("skill-editor-dark-1180");
    click(e->saveButton());
    ASSERT_TRUE(toastIs(L("Saved"), true));
    ASSERT_TRUE(waitUntil([&] { return !page->openSkill(); }));
    const RecordedRequest put = svc.requests().last();
    EXPECT_EQ(put.method, "PUT");
    const QString id = ExtensionsDouble::idOf(put.path);
    EXPECT_TRUE(QRegularExpression("^my-[a-z0-9]{8}$").match(id).hasMatch()) << id.toStdString();
    EXPECT_TRUE(put.json()["enabled"].toBool());
    EXPECT_EQ(put.json()["data"].toObject()["instructions"].toString(), "   Be brief.");
    EXPECT_EQ(page->pills()[2]->countText(), "1");
}

TEST_F(SkillEdit, AStoredSkillKeepsItsIdAndSwitchAndDeleteFailuresAreTold) {
    ext->records["my-old"] = record("my-old", "skill", false, false, 0,
                                    {{"custom", true}, {"name", "Old"}, {"description", "d"}, {"instructions", "i"}});
    ExtensionsPage* page = open(1180, "skills");
    ASSERT_TRUE(page && page->skills());
    click(page->skills()->card("my-old"));
    SkillEditor* e = sheet<SkillEditor>();
    ASSERT_TRUE(e && e->deleteButton());
    EXPECT_EQ(e->nameField()->text(), "Old");
    // The keys land after the stored name: Old plus er is the Older that the saved body carries at
    // the end.
    type(e->nameField()->editor(), "er");
    EXPECT_EQ(e->title(), "Old");  // the title follows what is stored
    // Only the DELETE is made to fail, so the later save of the same skill goes through.
    ext->failing << "DELETE my-old";
    click(e->deleteButton());
    EXPECT_TRUE(toastIs(L("Could not save. Try again."), false));
    // A failed delete leaves the editor open, which is what lets e be used again for the save.
    EXPECT_TRUE(page->openSkill());
    click(e->saveButton());
    ASSERT_TRUE(toastIs(L("Saved"), true));
    const QJsonObject body = svc.requestsTo("PUT", "/api/extensions/my-old").last().json();
    // Saving an edit must not switch on a skill that was off.
    EXPECT_FALSE(body["enabled"].toBool());
    EXPECT_EQ(body["data"].toObject()["name"].toString(), "Older");
}
