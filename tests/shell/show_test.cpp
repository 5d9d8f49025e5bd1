// A page's own sheets through the window's Show: opened from inside the page,
// closed by the user (Escape, the backdrop) or by the sheet's own button, and
// gone after their fade.
#include <QPushButton>
#include <QTest>

#include "design/sheet_layer.h"
#include "design/show.h"
#include "shell_fixture.h"
#include "window/app_root.h"
#include "window/app_shell.h"
#include "window/page_view.h"

using namespace tavlen;

// Drives a page's sheets, notices and confirms through the Show found from the page view, in a
// demo window of 1000 by 700. Sheets are closed with synthetic mouse and key events, and a
// callback counts the closings while the shell counts the sheets still up. Notices and confirms
// are checked by what reaches the store, not by what is drawn. Each test opens its window first,
// because Show is looked up through the widget's surroundings.
class ShowTest : public ShellFixture {
protected:
    AppShell* open(AppRoot& root) { return openDemo(root, 1000, 700); }
    // The centre is taken before the press, and `w` is not used after the release, since the click
    // may close the sheet that holds it.
    static void clickAt(QWidget* w) {
        const QPoint c = w->rect().center();
        QTest::mousePress(w, Qt::LeftButton, {}, c);
        QApplication::processEvents();
        QTest::mouseRelease(w, Qt::LeftButton, {}, c);
        QApplication::processEvents();
    }
};

TEST_F(ShowTest, APageFindsTheWindowsShowAndNothingOutsideAWindow) {
    AppRoot root(*store);
    AppShell* shell = open(root);
    ASSERT_TRUE(shell);
    EXPECT_EQ(Show::of(shell->pageView()), static_cast<Show*>(shell));
    QWidget loose;
    EXPECT_EQ(Show::of(&loose), nullptr);
}

TEST_F(ShowTest, SheetsCloseByEscapeBackdropOrTheirOwnButtonAndTellOnce) {
    AppRoot root(*store);
    AppShell* shell = open(root);
    Show* show = Show::of(shell->pageView());
    ASSERT_TRUE(show);
    int closed = 0;
    // Each build points this at the new sheet's button, and it turns null by itself when that
    // button is deleted.
    QPointer<QPushButton> done;
    const auto build = [&](QWidget* parent) {
        auto* body = new QWidget(parent);
        done = new QPushButton("Готово", body);
        done->setGeometry(20, 20, 120, 32);
        // With `body` as the context object the connection ends with the sheet's content. Show is
        // looked up only at the click, when the body already sits in the window.
        QObject::connect(done, &QPushButton::clicked, body, [body] { Show::of(body)->closeSheet(body); });
        return body;
    };

    // The sheet's own button.
    show->sheet(build, QSize(300, 200), QSize(400, 300), [&] { ++closed; });
    settle();
    ASSERT_EQ(shell->pageSheets(), 1);
    ASSERT_TRUE(done && done->isVisible());
    clickAt(done);
    EXPECT_EQ(closed, 1);
    settle();
    EXPECT_EQ(shell->pageSheets(), 0);

    // Escape sent through the window.
    show->sheet(build, QSize(300, 200), QSize(400, 300), [&] { ++closed; });
    settle();
    // The sheet just opened: the one layer open (the shell keeps others, shut).
    const auto openLayer = [&]() -> SheetLayer* {
        for (SheetLayer* l : shell->findChildren<SheetLayer*>())
            if (l->isOpen()) return l;
        return nullptr;
    };
    auto* layer = openLayer();
    ASSERT_TRUE(layer && layer->isOpen());
    // The key goes to whichever widget has the focus, as a real one would; the layer takes it only
    // when nothing has.
    QTest::keyClick(root.window()->focusWidget() ? root.window()->focusWidget() : layer, Qt::Key_Escape);
    settle();
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(shell->pageSheets(), 0);

    // A click on the dimmed backdrop; a click inside the sheet does nothing.
    show->sheet(build, QSize(300, 200), QSize(400, 300), [&] { ++closed; });
    settle();
    layer = openLayer();
    ASSERT_TRUE(layer);
    // Both events go straight to the layer, not to the child under the point, so the layer has to
    // tell inside from outside by position alone.
    QTest::mousePress(layer, Qt::LeftButton, {}, layer->sheet()->geometry().center());
    QTest::mouseRelease(layer, Qt::LeftButton, {}, layer->sheet()->geometry().center());
    settle();
    EXPECT_EQ(closed, 2);
    QTest::mousePress(layer, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(layer, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    // One closing for each of the three sheets: the count stayed at 2 after the inside click and
    // rises to 3 only now.
    EXPECT_EQ(closed, 3);
    EXPECT_EQ(shell->pageSheets(), 0);
}

TEST_F(ShowTest, NoticesAndConfirmsReachTheStore) {
    AppRoot root(*store);
    AppShell* shell = open(root);
    Show* show = Show::of(shell->pageView());
    show->notice("Сохранено", std::nullopt, true);
    ASSERT_TRUE(toasts.last());
    EXPECT_EQ(toasts.last()->text, "Сохранено");
    bool ran = false;
    show->confirm("Удалить?", std::nullopt, "Удалить", true, [&] { ran = true; });
    ASSERT_TRUE(store->ask());
    EXPECT_TRUE(store->ask()->destructive);
    // Runs the stored action directly, without a click on the question's button.
    store->ask()->action();
    EXPECT_TRUE(ran);
}
