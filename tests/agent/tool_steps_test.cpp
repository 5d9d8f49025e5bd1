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

// The rows the "more" button brings grow in on the window's clock; right
// after, without scrolling, a click on one of them opens it.
TEST_F(ToolStepsTest, AStepTheMoreButtonBroughtOpensOnTheFirstClick) {
    open();
    ToolStepsView* list = steps();
    runClock();
    RealInput::click(transcript()->viewport(), stepPoint(list->moreRect().center()));
    frames(ToolStepsView::kExpandSeconds + 0.1);
    EXPECT_EQ(list->shownIds().size(), 9);
    for (const char* id : {"s2", "s5"}) {
        const QPointF at = viewPoint(list->headerRect(id).center());
        ASSERT_TRUE(QRectF(transcript()->viewport()->rect()).contains(at)) << id;
        RealInput::click(transcript()->viewport(), at.toPoint());
        frames(ToolStepsView::kUnfoldSeconds + 0.1);
        EXPECT_TRUE(list->isOpen(id)) << id;
        EXPECT_FALSE(list->boxRect(id).isNull()) << id;
    }
}

// At the end of a transcript taller than the view, the list keeps its top
// where the "more" button was pressed, frame by frame: the rows it brings
// grow in below it, in view, instead of being pushed off the top.
TEST_F(ToolStepsTest, TheMoreButtonKeepsItsPlaceWhileItsRowsGrowIn) {
    open(DemoAgentRun::kValue, 1180, 640);
    ToolStepsView* list = steps();
    Transcript* t = transcript();
    ASSERT_LT(t->distance(), 1.0);
    const QPointF more = viewPoint(list->moreRect().center());
    ASSERT_TRUE(QRectF(t->viewport()->rect()).contains(more));
    const qreal top = viewPoint({0, 0}).y();
    runClock();
    RealInput::click(t->viewport(), more.toPoint());
    for (int frame = 0; frame < 24; ++frame) {
        AnimClock::advance(0.017);
        t->settle();
        settle();
        EXPECT_NEAR(viewPoint({0, 0}).y(), top, 0.5) << frame;
    }
    settleAll();
    ASSERT_EQ(list->shownIds().size(), 9);
    EXPECT_NEAR(viewPoint({0, 0}).y(), top, 0.5);
    EXPECT_TRUE(QRectF(t->viewport()->rect()).contains(viewPoint(list->headerRect("s1").center())));
}

// At the end of the transcript, a step opened low in the view keeps its
// header where the user clicked it, frame by frame; its box grows below.
TEST_F(ToolStepsTest, AStepOpenedNearTheBottomKeepsItsHeaderInPlace) {
    open(DemoAgentRun::kValue, 1180, 760);
    ToolStepsView* list = steps();
    Transcript* t = transcript();
    ASSERT_LT(t->distance(), 1.0);  // the window opens at the end
    for (bool animated : {false, true}) {
        if (animated) runClock();
        const QPointF before = viewPoint(list->headerRect("s6").center());
        ASSERT_TRUE(QRectF(t->viewport()->rect()).contains(before));
        RealInput::click(t->viewport(), before.toPoint());
        if (animated) {
            for (int frame = 0; frame < 24; ++frame) {
                // The transcript may lay out between two frames, too.
                AnimClock::advance(0.017);
                t->settle();
                settle();
                EXPECT_NEAR(viewPoint(list->headerRect("s6").center()).y(), before.y(), 0.5) << frame;
            }
        }
        settleAll();
        ASSERT_TRUE(list->isOpen("s6"));
        EXPECT_NEAR(viewPoint(list->headerRect("s6").center()).y(), before.y(), 0.5) << animated;
        // Anchored to the end, the box would have pushed the header off the top.
        EXPECT_GT(list->boxRect("s6").height(), before.y());
        EXPECT_GT(t->distance(), 0);  // what it opened reaches below the view
        // Folded again, the view comes back to the end for the next round.
        RealInput::click(t->viewport(), viewPoint(list->headerRect("s6").center()).toPoint());
        if (animated) frames(ToolStepsView::kUnfoldSeconds + 0.1);
        settleAll();
        ASSERT_FALSE(list->isOpen("s6"));
        t->scrollToBottom(0);
        settleAll();
    }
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
    ASSERT_TRUE(toasts.last().has_value());
    EXPECT_EQ(toasts.last()->text, QString::fromUtf8("Коммит отправлен в feat/typed-greet"));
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
    ASSERT_TRUE(toasts.last().has_value());
    EXPECT_EQ(toasts.last()->text, QString::fromUtf8("Не получилось"));
    EXPECT_FALSE(toasts.last()->ok);
    EXPECT_EQ(store->workspace().changes().size(), 3);
    EXPECT_EQ(ProposalCard::look(store->workspace()), ProposalCard::Look::pending);
}
