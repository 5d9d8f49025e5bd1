// The changes sheet opened from the chip's menu in the demo window: its
// cards, folding, discarding, the message taken from the proposal, the
// commit and its guards, all through real input.
#include "agent_view_fixture.h"

#include "agent/changes_list.h"
#include "design/btn.h"
#include "design/t_field.h"

class ChangesSheetTest : public AgentViewFixture {
protected:
    // The sheet, once every card shows the counts of its diff, which are
    // computed aside.
    ChangesSheet* openSheet() {
        pickFromChip(QString::fromUtf8("Изменения"));
        ChangesSheet* sheet = visible<ChangesSheet>();
        if (sheet) EXPECT_TRUE(settleUntil([&] { return sheet->list()->counted(); }));
        return sheet;
    }
    // The colour of a card's left edge, where the keyboard's ring is drawn.
    static QRgb edge(ChangesList* list, int card) {
        return list->grab().toImage().pixel(0, int(list->headerRect(card).center().y()));
    }
    void waitCommit() {
        settleUntil([&] { return !store->workspace().committing(); });
        settleAll();
    }
};

TEST_F(ChangesSheetTest, ListsEveryStagedFileWithItsKindAndCountsAndTakesTheProposedMessage) {
    open();
    ChangesSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    ChangesList* list = sheet->list();
    ASSERT_EQ(list->count(), 3);
    // Modified, new and deleted: counts from the session's diff of each.
    EXPECT_EQ(list->stat(0), (DiffText::Stat{6, 2}));
    EXPECT_EQ(list->stat(1), (DiffText::Stat{9, 0}));
    EXPECT_EQ(list->stat(2), (DiffText::Stat{0, 4}));
    EXPECT_EQ(sheet->message(), DemoAgentRun::proposal().message);
    EXPECT_FALSE(sheet->commitButton()->disabled());
}

// The agent stages on while the sheet is open: each card takes the counts
// of the newest diff as it arrives, never those of a text it no longer has.
TEST_F(ChangesSheetTest, CountsFollowTheAgentsStagingAsTheirDiffsArrive) {
    open();
    ChangesSheet* sheet = openSheet();
    ChangesList* list = sheet->list();
    Workspace& ws = store->workspace();
    const Change first = ws.changes()[0];
    const QString one = *first.content + "export const a = 1;\n";
    const QString two = one + "export const b = 2;\nexport const c = 3;\n";
    QCoro::waitFor(ws.stage(first.path, one));
    QCoro::waitFor(ws.stage(first.path, two));
    EXPECT_TRUE(settleUntil([&] { return list->stat(0) == DiffText::Stat{9, 2}; }));
    settleAll();
    EXPECT_EQ(list->stat(0), (DiffText::Stat{9, 2}));
    EXPECT_EQ(list->stat(1), (DiffText::Stat{9, 0}));
    // Unfolded, the card draws the newest diff.
    clickWidget(list, list->headerRect(0).center().toPoint());
    ASSERT_TRUE(list->block(0));
    EXPECT_TRUE(list->block(0)->shown.contains("+export const c = 3;"));
}

// A click on a card leaves no focus frame round it; the arrow keys bring the
// frame, and the next click takes it away again.
TEST_F(ChangesSheetTest, TheFocusFrameFollowsTheKeyboardNotAClick) {
    open();
    ChangesSheet* sheet = openSheet();
    ChangesList* list = sheet->list();
    const QRgb plain = edge(list, 2);
    clickWidget(list, list->headerRect(0).center().toPoint());
    ASSERT_TRUE(list->hasFocus());
    EXPECT_FALSE(list->showsRing());
    EXPECT_EQ(edge(list, 0), plain);
    RealInput::key(list, Qt::Key_Down);
    settleAll();
    EXPECT_TRUE(list->showsRing());
    EXPECT_NE(edge(list, 1), plain);
    clickWidget(list, list->headerRect(1).center().toPoint());
    EXPECT_FALSE(list->showsRing());
    EXPECT_EQ(edge(list, 1), plain);
}

TEST_F(ChangesSheetTest, AHeaderClickUnfoldsTheDiffWhileTheDiscardButtonDropsOnlyItsFile) {
    open();
    ChangesSheet* sheet = openSheet();
    ChangesList* list = sheet->list();
    clickWidget(list, list->headerRect(1).center().toPoint());
    EXPECT_TRUE(list->isOpen("src/greet.test.ts"));
    ASSERT_TRUE(list->block(1));
    EXPECT_EQ(list->block(1)->shown.first(), "@@ -1,0 +1,9 @@");
    // The discard button of the first card: the card goes, nothing folds.
    clickWidget(list, list->discardRect(0).center().toPoint());
    EXPECT_EQ(store->workspace().changes().size(), 2);
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(list->isOpen("src/greet.test.ts"));
    EXPECT_FALSE(list->isOpen("src/legacy.js"));
}

TEST_F(ChangesSheetTest, DiscardAllAsksFirstAndCancellingKeepsEverything) {
    open();
    ChangesSheet* sheet = openSheet();
    clickWidget(sheet->discardAllButton());
    auto* confirm = visible<AskLayer>();
    ASSERT_TRUE(confirm);
    clickWidget(confirm->cancelButton());
    EXPECT_EQ(store->workspace().changes().size(), 3);
    clickWidget(sheet->discardAllButton());
    clickWidget(visible<AskLayer>()->confirmButton());
    EXPECT_TRUE(store->workspace().changes().isEmpty());
    EXPECT_FALSE(store->workspace().proposal().has_value());
    EXPECT_TRUE(sheet->showsEmptyState());
}

TEST_F(ChangesSheetTest, TheCommitButtonWaitsForAMessageAndForTheAgentTurnToEnd) {
    open();
    ChangesSheet* sheet = openSheet();
    TField* field = sheet->messageField();
    field->setText(QString());
    clickWidget(field);
    QTest::keyClicks(QApplication::focusWidget(), "   ");
    settleAll();
    EXPECT_TRUE(sheet->commitButton()->disabled());
    QTest::keyClicks(QApplication::focusWidget(), "fix: x");
    settleAll();
    EXPECT_FALSE(sheet->commitButton()->disabled());
    store->setRunning(true);
    settleAll();
    EXPECT_TRUE(sheet->commitButton()->disabled());
    GitHubDouble gh(svc, "acme-labs", "greeter");
    RealInput::key(field, Qt::Key_Return);
    EXPECT_TRUE(gh.lines().isEmpty());
    store->setRunning(false);
}

TEST_F(ChangesSheetTest, ABlankMessageSubmittedGetsTheSessionsRefusal) {
    open();
    ChangesSheet* sheet = openSheet();
    sheet->messageField()->setText(QString());
    clickWidget(sheet->messageField());
    QTest::keyClicks(QApplication::focusWidget(), "  ");
    RealInput::key(sheet->messageField(), Qt::Key_Return);
    waitCommit();
    ASSERT_TRUE(toasts.last().has_value());
    EXPECT_EQ(toasts.last()->text, QString::fromUtf8("Не получилось"));
    EXPECT_EQ(toasts.last()->detail.value_or(QString()), QString::fromUtf8("Введите сообщение коммита."));
}

TEST_F(ChangesSheetTest, ACommitEmptiesTheFieldAndShowsItsLineAboveTheEmptyState) {
    open();
    store->workspace().setConnected(true);
    GitHubDouble gh(svc, "acme-labs", "greeter");
    gh.commitFlow("feat/typed-greet");
    ChangesSheet* sheet = openSheet();
    clickWidget(sheet->commitButton());
    waitCommit();
    ASSERT_TRUE(store->workspace().lastCommit().has_value()) << gh.lines().join('\n').toStdString();
    EXPECT_EQ(gh.bodies("POST", "/repos/acme-labs/greeter/git/commits").first()["message"].toString(),
              DemoAgentRun::proposal().message);
    EXPECT_TRUE(sheet->message().isEmpty());
    EXPECT_EQ(sheet->commitLine(), QString::fromUtf8("Коммит c1 отправлен в feat/typed-greet"));
    EXPECT_TRUE(sheet->showsEmptyState());
    ASSERT_TRUE(toasts.last().has_value());
    EXPECT_EQ(toasts.last()->text, QString::fromUtf8("Коммит отправлен в feat/typed-greet"));
}

// Escape closes the sheet, with a diff unfolded or not, and the chip that
// opened it is on screen again and opens its menu, at every width.
TEST_F(ChangesSheetTest, EscapeClosesTheSheetAndTheChipOpensItsMenuAgain) {
    for (const int width : {1180, 900, 768, 700, 640, 600, 400}) {
        for (const bool unfolded : {false, true}) {
            SCOPED_TRACE(testing::Message() << width << (unfolded ? " unfolded" : ""));
            root.reset();
            store = std::make_unique<Store>();
            open(DemoAgentRun::kValue, width, 780);
            QPointer<ChangesSheet> sheet = openSheet();
            ASSERT_TRUE(sheet);
            if (unfolded) clickWidget(sheet->list(), sheet->list()->headerRect(0).center().toPoint());
            settleAll();
            ASSERT_TRUE(sheet) << "the sheet went before Escape";
            RealInput::key(sheet, Qt::Key_Escape);
            settleAll();
            EXPECT_FALSE(visible<ChangesSheet>());
            EXPECT_FALSE(store->workspace().showChanges());
            RepoChip* chip = visible<RepoChip>();
            ASSERT_TRUE(chip);
            EXPECT_FALSE(chip->visibleRegion().isEmpty());
            pickFromChip(QString::fromUtf8("Изменения"));
            EXPECT_TRUE(visible<ChangesSheet>());
        }
    }
}
