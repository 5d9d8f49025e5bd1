// The agent's step list under an answer and the proposal card of its commit
// step, in the demo window, through real clicks on the transcript.
#include "agent_view_fixture.h"

#include "agent/proposal_card.h"

class ToolStepsTest : public AgentViewFixture {};

TEST_F(ToolStepsTest, MoreTextFollowsTheRussianPlural) {
    const std::pair<int, const char*> cases[] = {
        {1, "Ещё 1 шаг"}, {3, "Ещё 3 шага"}, {11, "Ещё 11 шагов"}, {21, "Ещё 21 шаг"}, {26, "Ещё 26 шагов"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(ToolStepsView::moreText(n), QString::fromUtf8(text)) << n;
}

TEST_F(ToolStepsTest, UnknownToolsShowTheirNameAndTheWrench) {
    const ToolStepsView::Info info = ToolStepsView::info("mystery_tool");
    EXPECT_EQ(info.verb, "mystery_tool");
    EXPECT_EQ(info.icon, Ph::wrench);
    EXPECT_EQ(ToolStepsView::info("read_file").verb.toUtf8().size(), 12);
}

TEST_F(ToolStepsTest, AFinishedRunFoldsToItsLastFourAndAClickUnfoldsIt) {
    open();
    ToolStepsView* list = steps();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->folded());
    EXPECT_EQ(list->shownIds(), (QList<QString>{"s6", "s7", "s8", "s9"}));
    clickSteps(list->moreRect().center());
    EXPECT_TRUE(list->expanded());
    EXPECT_EQ(list->shownIds().size(), 9);
    EXPECT_TRUE(list->moreRect().isNull());
}

TEST_F(ToolStepsTest, AStepUnfoldsToItsDiffAndFoldsBackWhileOneWithoutDetailStaysShut) {
    open();
    ToolStepsView* list = steps();
    clickSteps(list->moreRect().center());
    const QRectF edit = list->headerRect("s5");
    clickSteps(edit.center());
    EXPECT_TRUE(list->isOpen("s5"));
    const QRectF box = list->boxRect("s5");
    EXPECT_FALSE(box.isNull());
    EXPECT_GT(box.height(), 5 * 10);  // the diff's lines, not a one-line box
    // The row below moved down by the box.
    EXPECT_GE(list->headerRect("s6").top(), box.bottom());
    clickSteps(list->headerRect("s5").center());
    EXPECT_FALSE(list->isOpen("s5"));
    EXPECT_TRUE(list->boxRect("s5").isNull());
}

TEST_F(ToolStepsTest, TheCommitStepCarriesThePendingCardWhichOpensTheChangesSheet) {
    open();
    ToolStepsView* list = steps();
    ASSERT_TRUE(list->showsCard("s9"));
    EXPECT_EQ(ProposalCard::look(store->workspace()), ProposalCard::Look::pending);
    clickSteps(list->viewChangesRect("s9").center());
    EXPECT_TRUE(store->workspace().showChanges());
    auto* sheet = visible<ChangesSheet>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->list()->count(), 3);
}

TEST_F(ToolStepsTest, CardCountsAndCommittedLine) {
    const std::pair<int, const char*> counts[] = {
        {1, "1 файл"}, {2, "2 файла"}, {5, "5 файлов"}, {11, "11 файлов"}, {21, "21 файл"}};
    for (const auto& [n, text] : counts) EXPECT_EQ(ProposalCard::countLine(n, std::nullopt), QString::fromUtf8(text));
    EXPECT_EQ(ProposalCard::countLine(3, RepoSel{"o", "r", "main", "main"}), QString::fromUtf8("3 файла · ветка main"));
    EXPECT_EQ(ProposalCard::committedText("0123456789abcdef"), QString::fromUtf8("Закоммичено 0123456"));
    EXPECT_EQ(ProposalCard::committedText(""), QString::fromUtf8("Закоммичено "));
}

TEST_F(ToolStepsTest, AcceptIsInactiveWhileAnAgentTurnRuns) {
    open();
    GitHubDouble gh(svc, "acme-labs", "greeter");
    ToolStepsView* list = steps();
    store->setRunning(true);
    settleAll();
    clickSteps(list->acceptRect("s9").center());
    EXPECT_TRUE(gh.lines().isEmpty());
    EXPECT_FALSE(store->workspace().committing());
    store->setRunning(false);
}

TEST_F(ToolStepsTest, AcceptCommitsTheProposalOnceAndTheCardTurnsIntoTheCommittedLine) {
    open();
    Workspace& ws = store->workspace();
    ws.setConnected(true);
    GitHubDouble gh(svc, "acme-labs", "greeter");
    gh.commitFlow("feat/typed-greet");
    ToolStepsView* list = steps();
    const QPoint at = stepPoint(list->acceptRect("s9").center());
    RealInput::click(transcript()->viewport(), at);
    // A second press while the first commit runs starts nothing.
    RealInput::click(transcript()->viewport(), at);
    settleUntil([&] { return !ws.committing(); });
    settleAll();
    ASSERT_TRUE(ws.lastCommit().has_value()) << gh.lines().join('\n').toStdString();
    EXPECT_EQ(gh.lines().filter("POST /repos/acme-labs/greeter/git/commits").size(), 1);
    const auto commits = gh.bodies("POST", "/repos/acme-labs/greeter/git/commits");
    ASSERT_EQ(commits.size(), 1);
    EXPECT_EQ(commits.first()["message"].toString(), DemoAgentRun::proposal().message);
    EXPECT_TRUE(ws.changes().isEmpty());
    ASSERT_TRUE(store->toast().has_value());
    EXPECT_EQ(store->toast()->text, QString::fromUtf8("Коммит отправлен в feat/typed-greet"));
    EXPECT_EQ(ProposalCard::look(ws), ProposalCard::Look::committed);
    EXPECT_TRUE(list->acceptRect("s9").isNull());
}

TEST_F(ToolStepsTest, AFailedCommitKeepsTheCardAndSaysWhy) {
    open();
    svc.on("GET", "/api/github/api/repos/acme-labs/greeter/git/ref/heads/feat/typed-greet",
           Answer::json(500, R"({"message":"boom"})"));
    ToolStepsView* list = steps();
    clickSteps(list->acceptRect("s9").center());
    settleUntil([&] { return !store->workspace().committing(); });
    settleAll();
    ASSERT_TRUE(store->toast().has_value());
    EXPECT_EQ(store->toast()->text, QString::fromUtf8("Не получилось"));
    EXPECT_FALSE(store->toast()->ok);
    EXPECT_EQ(store->workspace().changes().size(), 3);
    EXPECT_EQ(ProposalCard::look(store->workspace()), ProposalCard::Look::pending);
}
