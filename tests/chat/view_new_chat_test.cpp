// The new-chat screen: starters put their prompt into the composer and ask
// for its focus, the import link, the pointer of the dot field, the face's
// state, the sizes at the thresholds; screenshots in both themes.
#include <QMouseEvent>
#include <QScrollArea>

#include "chat/composer_field.h"
#include "chat/error_banner.h"
#include "chat/new_chat_screen.h"
#include "chat/starter_cards.h"
#include "chat/starter_chip.h"
#include "design/face.h"
#include "design/shell_button.h"
#include "view_composer_fixture.h"
#include "support/real_input.h"

using namespace tavlen;

// Drives a NewChatScreen in a Host window against the fixture's Store, and reads the outcome from
// the store, the pointer target, the face or the geometry. The helper builds the screen from the
// store as it is at that moment, so a test that needs a state at construction sets it first. Other
// tests change the store afterwards and expect the live screen to follow. The last test saves
// pictures and checks only that they were written.
class NewChatTest : public ComposerFixture {
protected:
    // The screen is a child of host.root, so Qt deletes it together with the host; the returned
    // pointer must not be used after that.
    NewChatScreen* screen(Host& host) {
        auto* s = new NewChatScreen(*store, host.menus, std::make_shared<FieldPointer>(), &host.root);
        s->setGeometry(host.root.rect());
        host.finish();
        return s;
    }
};

TEST_F(NewChatTest, StartersReplaceTheDraftAndAskForFocus) {
    Host host(1180, 900);
    auto* s = screen(host);
    store->setDraft("что-то другое");
    store->attach(QList<QPair<QString, QByteArray>>{{"a.txt", "a"}});
    // Read after setDraft and attach, so the checks below count only the focus requests that the
    // clicks add.
    const int focus = store->focusComposer();
    settle();  // the attachment strip has taken its place before anyone clicks
    ASSERT_EQ(s->chips().size(), 3);
    RealInput::click(s->chips()[1]);
    EXPECT_EQ(store->draft(), "Добавь тесты для самых важных функций");
    EXPECT_EQ(s->composer()->field()->toPlainText(), store->draft());
    EXPECT_EQ(store->focusComposer(), focus + 1);
    EXPECT_EQ(host.root.focusWidget(), s->composer()->field());
    // The same chip again leaves the draft as it was but must still ask for focus, so the counter
    // rises without a change of text.
    RealInput::click(s->chips()[1]);
    EXPECT_EQ(store->focusComposer(), focus + 2);
    EXPECT_EQ(store->draft(), "Добавь тесты для самых важных функций");
    ASSERT_EQ(s->cards()->cards().size(), 3);
    RealInput::click(s->cards()->cards()[2]);
    EXPECT_EQ(store->draft(), "Составь пошаговый план для: ");
    RealInput::click(s->chips()[0]);
    EXPECT_EQ(store->draft(), "Объясни архитектуру этого проекта");
    // A starter replaces the text alone: the attachment stays, and nothing has been sent.
    EXPECT_EQ(store->attachments().size(), 1);
    EXPECT_TRUE(store->messages().isEmpty());
}

TEST_F(NewChatTest, ImportLinkOnlyOpensTheImport) {
    Host host(1180, 900);
    auto* s = screen(host);
    store->setDraft("черновик");
    RealInput::click(s->importLink());
    EXPECT_TRUE(store->showImport());
    EXPECT_EQ(store->draft(), "черновик");
    // The dot field follows the pointer over the link too.
    EXPECT_NE(s->pointer()->tx, FieldPointer::kNone);
}

TEST_F(NewChatTest, PointerFollowsTheMouseAndResetsOnLeave) {
    Host host(1180, 900);
    auto* s = screen(host);
    EXPECT_EQ(s->pointer()->tx, FieldPointer::kNone);
    EXPECT_EQ(s->pointer()->x, FieldPointer::kNone);
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 80), QPointF(120, 80), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the target can be read without turning the event loop.
    QApplication::sendEvent(s, &move);
    EXPECT_EQ(s->pointer()->tx, 120);
    EXPECT_EQ(s->pointer()->ty, 80);
    // A move over the column arrives in the column's coordinates.
    QWidget* column = s->column();
    const QPointF local(10, 10);
    QMouseEvent over(QEvent::MouseMove, local, column->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(column, &over);
    const QPointF expected = column->mapTo(s, local);
    // Had the column's own (10, 10) been passed on unmapped, this would fail wherever the column
    // does not start at the screen's corner.
    EXPECT_EQ(s->pointer()->tx, expected.x());
    EXPECT_EQ(s->pointer()->ty, expected.y());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(s, &leave);
    EXPECT_EQ(s->pointer()->tx, FieldPointer::kNone);
    EXPECT_EQ(s->pointer()->ty, FieldPointer::kNone);
}

TEST_F(NewChatTest, FaceThinksWhileAnAnswerRuns) {
    // Set before the screen exists, so the face has to take up the running state at construction;
    // the later change must reach the live face with no turn of the event loop.
    store->setRunning(true);
    Host host(1180, 900);
    auto* s = screen(host);
    EXPECT_EQ(s->face()->state(), FaceState::thinking);
    store->setRunning(false);
    EXPECT_EQ(s->face()->state(), FaceState::idle);
}

TEST_F(NewChatTest, SizesAtTheThresholds) {
    // The widths sit on both sides of two thresholds: 639 and 640 flip the stacking and the chip
    // height from 40 to 32, 767 and 768 flip the side room from 16 to 24.
    const struct {
        int width;
        bool stacked;
        int chipHeight;
        int sideAtLeast;  // horizontal room the column leaves on each side
    } cases[] = {{639, true, 40, 16}, {640, false, 32, 16}, {767, false, 32, 16}, {768, false, 32, 24}};
    for (const auto& c : cases) {
        Host host(c.width, 900);
        auto* s = screen(host);
        EXPECT_EQ(s->cards()->stacked(), c.stacked) << c.width;
        EXPECT_EQ(int(s->chips()[0]->faceHeight()), c.chipHeight) << c.width;
        // The frame is in the composer's coordinates; shifted by the composer's origin in the
        // screen, its left edge is the room on that side.
        const QRect comp = s->composer()->frame().translated(s->composer()->mapTo(s, QPoint(0, 0)));
        EXPECT_EQ(comp.left(), c.sideAtLeast) << c.width;
    }
    // Wider than 816 the column stays 768 wide and centred.
    Host wide(1180, 900);
    auto* s = screen(wide);
    const QRect comp = s->composer()->frame().translated(s->composer()->mapTo(s, QPoint(0, 0)));
    // 816 is 768 plus twice the side room of 24. At 1180 the left edge is due at (1180 - 768) / 2
    // = 206, give or take a pixel.
    EXPECT_EQ(comp.width(), 768);
    EXPECT_NEAR(comp.left(), (1180 - 768) / 2, 1);
}

TEST_F(NewChatTest, ColumnIsCentredInATallWindowAndScrollsInAShortOne) {
    Host tall(1180, 1400);
    auto* s = screen(tall);
    EXPECT_GT(s->column()->mapTo(s, QPoint(0, 0)).y(), 0);
    // The bottom margin is 8 percent of the window's height, here 0.08 * 1400 = 112.
    EXPECT_EQ(s->column()->layout()->contentsMargins().bottom(), qRound(0.08 * 1400));
    Host low(1180, 420);
    auto* t = screen(low);
    // The column is taller than the window here, so centring would push its top out of reach; it
    // has to start at 0.
    EXPECT_EQ(t->column()->mapTo(t, QPoint(0, 0)).y(), 0);
    EXPECT_GT(t->column()->height(), 420);
}

TEST_F(NewChatTest, ErrorShowsUnderTheImportLink) {
    Host host(1180, 900);
    auto* s = screen(host);
    EXPECT_TRUE(s->banner()->isHidden() || !s->banner()->isVisibleTo(s));
    store->setError(QString("Не удалось прикрепить: a.docx. Подходят фото, PDF и текстовые файлы."));
    settle();
    EXPECT_TRUE(s->banner()->isVisibleTo(s));
    EXPECT_GT(s->banner()->mapTo(s, QPoint(0, 0)).y(), s->importLink()->mapTo(s, QPoint(0, 0)).y());
}

TEST_F(NewChatTest, Screenshots) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 600}) {
            for (bool error : {false, true}) {
                // A new store for each picture, so no error carries over. The host and its screen
                // die at the end of each pass, before the store they were built on is replaced.
                store = std::make_unique<Store>();
                if (error) store->setError(QString("Недостаточно токенов. Пополните баланс."));
                Host host(width, 860);
                auto* s = screen(host);
                s->cards()->cards()[1]->setFocus();
                settle();
                const QString name = QString("new-chat-%1-%2%3").arg(theme).arg(width).arg(error ? "-error" : "");
                EXPECT_TRUE(host.root.grab().save(shotPath(name)));
            }
        }
    }
}
