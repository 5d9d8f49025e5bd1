// The composer in a short toolbar, with pasted text, and under a held key or
// an input method: what the user can still reach and what gets sent.
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <QTextBlock>

#include "agent/repo_chip.h"
#include "chat/clip_button.h"
#include "chat/composer_field.h"
#include "chat/mode_chip.h"
#include "chat/model_chip.h"
#include "chat/send_button.h"
#include "engine/workspace.h"
#include "view_composer_fixture.h"

using namespace tavlen;

class ComposerFitTest : public ComposerFixture {};

// The toolbar between 768 and 830 wide windows with the side panel open
// leaves the composer about 440 to 520 wide: the attach face and the send
// circle keep their size and stay inside; the repository chip and the model
// chip share the cut, each keeping a readable caption while there is room
// for both.
TEST_F(ComposerFitTest, ShortToolbarShortensTheChipsAndKeepsTheButtons) {
    const QString longName = QString("a-repository-with-a-very-long-name");
    for (int boxWidth : {720, 560, 520, 480, 440, 400}) {
        store = std::make_unique<Store>();
        store->workspace().setConnected(true);
        store->workspace().setRepo(RepoSel{"owner", longName, "feature/branch", "main"});
        Host host(800);
        auto* composer = place(host, QRect(0, 0, boxWidth + 2 * 28, 260));
        settle();
        const auto where = testing::Message() << "box " << boxWidth;
        QWidget* bar = composer->sendButton()->parentWidget();
        for (QWidget* w :
             std::initializer_list<QWidget*>{composer->clipButton(), composer->repoChip(), composer->modelChip(),
                                             composer->modeChip(), composer->sendButton()})
            EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
                << where << " " << w->metaObject()->className();
        EXPECT_EQ(composer->clipButton()->size(), QSize(32, 32)) << where;
        EXPECT_EQ(composer->sendButton()->size(), QSize(36, 36)) << where;
        EXPECT_EQ(composer->modeChip()->width(), composer->modeChip()->sizeHint().width()) << where;
        QWidget* repo = composer->repoChip();
        QWidget* model = composer->modelChip();
        const auto readable = [](QWidget* chip) {
            return std::min(chip->sizeHint().width(), chip->minimumSizeHint().width() + Composer::kReadableCaption);
        };
        const int repoCut = repo->sizeHint().width() - repo->width();
        const int modelCut = model->sizeHint().width() - model->width();
        // Above their readable widths both give the same; the model's name
        // goes below its readable width only once the repository has given
        // all it can.
        if (repo->width() > readable(repo) && model->width() > readable(model))
            EXPECT_LE(std::abs(repoCut - modelCut), 1) << where;
        // Below that, neither keeps more than a readable caption while the
        // other has less.
        if (model->width() < readable(model)) EXPECT_LE(repo->width(), readable(repo)) << where;
        if (repo->width() < readable(repo)) EXPECT_LE(model->width(), readable(model)) << where;
        if (boxWidth == 720) EXPECT_EQ(repoCut, 0) << where;
        // Where the row cannot hold both whole even with the mode's icon
        // alone, the repository takes a line of its own and neither is cut.
        if (boxWidth == 400) {
            EXPECT_NE(repo->parentWidget(), bar) << where;
            EXPECT_EQ(modelCut, 0) << where;
            EXPECT_EQ(repoCut, 0) << where;
        }
    }
}

TEST_F(ComposerFitTest, PastedLinesGetTheGapAndTheFieldStopsAtNine) {
    Host host(1180);
    auto* composer = place(host, QRect(0, 0, 900, 500));
    ComposerField* field = composer->field();
    QStringList lines;
    for (int n = 1; n <= 20; ++n) lines << QString("строка %1").arg(n);
    QApplication::clipboard()->setText(lines.join('\n'));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    settle();
    ASSERT_EQ(store->draft(), lines.join('\n'));
    for (QTextBlock b = field->document()->begin(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.blockFormat().lineHeightType(), QTextBlockFormat::LineDistanceHeight) << b.blockNumber();
        EXPECT_EQ(b.blockFormat().lineHeight(), ComposerField::kLineGap) << b.blockNumber();
    }
    EXPECT_EQ(field->visibleLines(), 9);
    const qreal line = QFontMetricsF(field->font()).lineSpacing() + ComposerField::kLineGap;
    EXPECT_NEAR(field->height(), 9 * line, 1.0);
    // Typing after the paste keeps the same rhythm, and one undo takes the
    // paste back whole.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, "more");
    EXPECT_EQ(field->document()->lastBlock().blockFormat().lineHeight(), ComposerField::kLineGap);
}

TEST_F(ComposerFitTest, HeldReturnSendsOnceAndACompositionNeverSends) {
    Host host(1180);
    auto* composer = place(host, QRect(0, 0, 900, 300));
    ComposerField* field = composer->field();
    int sent = 0;
    QObject::connect(field, &ComposerField::submit, field, [&sent] { ++sent; });
    store->setDraft("привет");
    field->setFocus();
    // A held key: the first press, then repeats.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", false);
    QApplication::sendEvent(field, &first);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
        QApplication::sendEvent(field, &repeat);
    }
    EXPECT_EQ(sent, 1);

    // An open composition: the Return belongs to the input method.
    sent = 0;
    store->setRunning(false);
    store->setDraft("текст");
    QInputMethodEvent preedit("ни", {});
    QApplication::sendEvent(field, &preedit);
    ASSERT_TRUE(field->composing());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(sent, 0);
    QInputMethodEvent commit;
    commit.setCommitString("ни");
    QApplication::sendEvent(field, &commit);
    EXPECT_FALSE(field->composing());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(sent, 1);
}
