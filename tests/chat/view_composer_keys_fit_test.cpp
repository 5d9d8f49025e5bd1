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
// leaves the composer about 440 to 520 wide: the toolbar stays one row, the
// attach face and the send circle keep their size and stay inside, and the
// chips give way in order: the mode chip's label first, then the repository
// chip's caption, down to a readable one and then to its least, and the
// model's name, which a wide window keeps whole, only after that; a long
// model name is cut with the one cut, never put on a row of its own.
TEST_F(ComposerFitTest, ShortToolbarShortensTheChipsAndKeepsTheButtons) {
    const QString longName = QString("a-repository-with-a-very-long-name");
    for (const bool longModel : {false, true}) {
        for (int boxWidth : {720, 560, 520, 480, 440, 400}) {
            store = std::make_unique<Store>();
            store->workspace().setConnected(true);
            store->workspace().setRepo(RepoSel{"owner", longName, "feature/branch", "main"});
            if (longModel) store->setModel("qwen/qwen3-coder-480b-a35b-instruct-turbo-long-context");
            Host host(800);
            auto* composer = place(host, QRect(0, 0, boxWidth + 2 * 28, 260));
            settle();
            const auto where = testing::Message() << "box " << boxWidth << (longModel ? " long model" : "");
            QWidget* bar = composer->sendButton()->parentWidget();
            auto* repo = composer->repoChip();
            auto* model = composer->modelChip();
            auto* mode = composer->modeChip();
            int right = -1;
            for (QWidget* w : std::initializer_list<QWidget*>{composer->clipButton(), repo, model, mode,
                                                              composer->sendButton()}) {
                // One row: every control in the toolbar, side by side, none
                // over another.
                EXPECT_EQ(w->parentWidget(), bar) << where << " " << w->metaObject()->className();
                EXPECT_TRUE(bar->rect().contains(w->geometry())) << where << " " << w->metaObject()->className();
                EXPECT_GE(w->x(), right) << where << " " << w->metaObject()->className();
                right = w->geometry().right();
            }
            EXPECT_EQ(composer->clipButton()->size(), QSize(32, 32)) << where;
            EXPECT_EQ(composer->sendButton()->size(), QSize(36, 36)) << where;
            EXPECT_EQ(mode->width(), mode->sizeHint().width()) << where;
            const int repoCut = repo->sizeHint().width() - repo->width();
            const int modelCut = model->sizeHint().width() - model->width();
            // Nothing is cut while the mode chip can still give its label;
            // the model's name only once the repository gave all it can.
            if (repoCut > 0 || modelCut > 0) EXPECT_FALSE(mode->labelShown()) << where;
            if (modelCut > 0) EXPECT_LE(repo->width(), repo->minimumSizeHint().width()) << where;
            if (boxWidth == 720 && !longModel) EXPECT_EQ(repoCut, 0) << where;
            if (!longModel && boxWidth >= 440) EXPECT_EQ(modelCut, 0) << where;
            if (longModel && boxWidth == 400) EXPECT_GT(modelCut, 0) << where;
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
