// The agent's screens rendered to PNG at the widths users meet, in both
// themes: the run with its steps folded and unfolded (a diff open, a file
// read), the proposal card, the changes sheet with a diff unfolded, and the
// repository picker in both steps.
#include "agent_view_fixture.h"

#include "agent/changes_list.h"
#include "agent/picker_list.h"
#include <QScrollBar>

namespace {
const int kShotWidths[] = {1180, 900, 768, 700, 640, 600, 400};
}

class AgentShotsTest : public AgentViewFixture {
protected:
    // Settles before grabbing, so that the picture shows the finished layout. It needs open() to
    // have run, because it grabs root, and it compares nothing: the files are there to be looked
    // at. A name such as "cut" in the dark theme at 1180 becomes "agent-cut-dark-1180".
    void shot(const QString& name, const char* theme, int width) {
        settleAll();
        root->grab().save(shotPath(QString("agent-%1-%2-%3").arg(name, theme).arg(width)));
    }
    // Settles again once the condition holds, so that whatever made it true is also laid out
    // before the next click or picture.
    void waitFor(const std::function<bool()>& done) {
        settleUntil(done);
        settleAll();
    }
};

// A diff longer than a card shows ends in the notice of the lines left.
TEST_F(AgentShotsTest, ALongDiffEndsInItsNotice) {
    QString text;
    for (int i = 1; i <= 421; ++i) text += QString("Строка %1 нового файла\n").arg(i);
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 768, 600}) {
            // A fresh store drops the file staged in the previous pass. The window holds a
            // reference to the store, so the old window must already be gone here, which the reset
            // at the end of the loop sees to.
            store = std::make_unique<Store>();
            open(DemoAgentRun::kValue, width, 780);
            // The demo run has three staged files, so this one becomes the fourth card, index 3
            // below. It is staged before the sheet opens.
            QCoro::waitFor(store->workspace().stage("docs/long.md", text));
            pickFromChip(QString::fromUtf8("Изменения"));
            auto* sheet = visible<ChangesSheet>();
            ASSERT_TRUE(sheet);
            ChangesList* list = sheet->list();
            waitFor([&] { return list->counted(); });
            ASSERT_EQ(list->count(), 4);
            clickWidget(list, list->headerRect(3).center().toPoint());
            ASSERT_TRUE(list->block(3));
            EXPECT_EQ(list->block(3)->hidden, 23);  // the hunk header, 421 lines and the last blank row, less 400
            // The notice also has to pick the Russian plural form, which for 23 is "строки".
            EXPECT_EQ(DiffView::notice(list->block(3)->hidden), QString::fromUtf8("… ещё 23 строки"));
            // The end of the diff in view.
            sheet->findChild<QScrollArea*>()->verticalScrollBar()->setValue(
                sheet->findChild<QScrollArea*>()->verticalScrollBar()->maximum());
            shot("cut", theme, width);
            root.reset();
        }
    }
}

TEST_F(AgentShotsTest, EveryAgentScreenAtEveryWidthInBothThemes) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        // Two themes at seven widths with eight pictures in each pass make 112 files.
        for (int width : kShotWidths) {
            store = std::make_unique<Store>();
            open(DemoAgentRun::kValue, width, 780);
            shot("run-folded", theme, width);
            ToolStepsView* list = steps();
            ASSERT_TRUE(list);
            // The card under the commit step, brought into view.
            stepPoint(list->acceptRect("s9").center());
            shot("proposal", theme, width);
            // The folded steps are opened first, then single steps by their headers. Opening a
            // step moves those below it, so each rectangle is asked for only after the click
            // before it has settled.
            clickSteps(list->moreRect().center());
            clickSteps(list->headerRect("s5").center());
            clickSteps(list->headerRect("s8").center());
            // Called for its scrolling alone, the returned point being unused: aiming 120 pixels
            // below the header brings the opened diff into view.
            stepPoint(list->headerRect("s5").center() + QPointF(0, 120));
            shot("run-unfolded", theme, width);
            clickSteps(list->headerRect("s4").center());
            stepPoint(list->headerRect("s4").center() + QPointF(0, 60));
            shot("run-read", theme, width);

            pickFromChip(QString::fromUtf8("Изменения"));
            auto* sheet = visible<ChangesSheet>();
            ASSERT_TRUE(sheet);
            waitFor([&] { return sheet->list()->counted(); });  // diffs computed aside
            shot("changes", theme, width);
            clickWidget(sheet->list(), sheet->list()->headerRect(0).center().toPoint());
            shot("diff", theme, width);
            // The sheet has to be closed before the next menu choice, because the repository chip
            // must be on screen again to be clicked.
            RealInput::key(sheet, Qt::Key_Escape);
            settleAll();
            ASSERT_FALSE(visible<ChangesSheet>());
            ASSERT_TRUE(visible<RepoChip>());

            // Both replies are registered before the picker opens, since it starts loading the
            // repositories by itself. The rows cover a private repository, public ones, a default
            // branch other than main and a null description.
            svc.on("GET",
                   "/api/github/api/user/repos?per_page=100&page=1&sort=updated&affiliation=owner,collaborator,"
                   "organization_member",
                   Answer::json(200, R"([{"id":1,"owner":{"login":"acme-labs"},"name":"greeter","private":true,)"
                                     R"("default_branch":"main","description":"Greeting service"},)"
                                     R"({"id":2,"owner":{"login":"acme"},"name":"site","private":false,)"
                                     R"("default_branch":"main","description":"Landing page of the product"},)"
                                     R"({"id":3,"owner":{"login":"anna-dev"},"name":"notes","private":false,)"
                                     R"("default_branch":"trunk","description":null}])"));
            // Branches are prepared for the first repository only, the one whose chip is clicked
            // below.
            svc.on("GET", "/api/github/api/repos/acme-labs/greeter/branches?per_page=100",
                   Answer::json(200, R"([{"name":"feat/typed-greet"},{"name":"main"},{"name":"fix/readme"}])"));
            pickFromChip(QString::fromUtf8("Другой репозиторий…"));
            auto* picker = visible<RepoPicker>();
            ASSERT_TRUE(picker);
            waitFor([&] { return !picker->loading(); });
            shot("picker", theme, width);
            clickWidget(picker->repoList(), picker->repoList()->chipRect(0).center().toPoint());
            // The branches come with a second request, so the picture waits until their list has
            // rows.
            waitFor([&] { return !picker->branchList()->rows().isEmpty(); });
            shot("picker-branches", theme, width);
            // Destroys the window while its store is still alive; the next pass replaces the store
            // in its first line.
            root.reset();
        }
    }
}
