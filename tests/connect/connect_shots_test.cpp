// The connect page inside the demo window at the widths users meet, both
// themes, every step: rendered to PNG and checked for anything that sticks
// out of its parent.
#include <QScrollArea>
#include <QScrollBar>

#include "window/app_root.h"
#include "connect/connect_stepper.h"
#include "connect/connect_setup_step.h"
#include "connect/disclosure.h"
#include "connect/issues_list.h"
#include "connect/connect_check_step.h"
#include "connect/setup_check_view.h"
#include "connect_fixture.h"
#include "service/api.h"
#include "support/shots.h"

namespace {

// Every visible widget under `top` lies within its parent's width and, when
// its height follows its width, is as tall as its content needs.
QStringList outside(QWidget* top) {
    QStringList out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // Hidden widgets have no meaningful place. Direct children of a scroll area, and in the
        // next test the content of its viewport, may be larger than what is visible, so neither is
        // measured.
        if (!w->isVisibleTo(top) || !w->parentWidget() || qobject_cast<QScrollArea*>(w->parentWidget())) continue;
        if (w->parentWidget()->inherits("QScrollArea") || w->parentWidget()->objectName() == "qt_scrollarea_viewport")
            continue;
        const QRect g = w->geometry();
        // One pixel of overhang is tolerated. In a parent 100 wide the last column is 99; a right
        // edge of 100 still passes and 101 is reported.
        if (g.left() < 0 || g.right() > w->parentWidget()->width() - 1 + 1)
            out << QString("%1 in %2: %3..%4 of %5")
                       .arg(w->metaObject()->className(), w->parentWidget()->metaObject()->className())
                       .arg(g.left())
                       .arg(g.right())
                       .arg(w->parentWidget()->width());
        // Catches wrapped text that is cut off at the bottom, again with one pixel of slack for
        // rounding.
        if (w->hasHeightForWidth() && w->height() + 1 < w->heightForWidth(w->width()))
            out << QString("%1 cut: %2 of %3")
                       .arg(w->metaObject()->className())
                       .arg(w->height())
                       .arg(w->heightForWidth(w->width()));
    }
    return out;
}

}  // namespace

class ConnectShotsTest : public ConnectFixture {};

TEST_F(ConnectShotsTest, EveryStepAtEveryWidthInBothThemes) {
    // The variable is set before any window is built and removed at the end, because the
    // environment is shared by all the tests in the process.
    qputenv("TAVLEN_TAB", "connect");
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (const char* tool : {"claude", "cursor"}) {
            Paths::prefs().setValue("connect.tool", tool);
            // Each tool starts from a fresh store, made after its preference is written. The old
            // store can be replaced here only because every AppRoot that refers to it lives inside
            // the width loop and is already gone.
            store = std::make_unique<Store>();
            startDemo();
            for (int width : {1180, 900, 768, 700, 640, 600, 400}) {
                AppRoot root(*store);
                root.resize(width, 900);
                root.show();
                settle();
                auto* page = root.findChild<ConnectPage*>();
                ASSERT_TRUE(page);
                for (ConnectStep s : connectSteps()) {
                    // Cursor differs from claude mainly in its setup step, which has no choice of
                    // shell, so only that one is pictured. With four steps for claude this makes 2
                    // × 7 × (4 + 1) = 70 pictures.
                    if (QString(tool) == "cursor" && s != ConnectStep::setup) continue;
                    page->go(s);
                    settle();
                    if (auto* setup = dynamic_cast<ConnectSetupStep*>(page->currentStep()))
                        if (setup->disclosure()->isVisibleTo(setup)) setup->disclosure()->setOpen(true);
                    if (auto* check = dynamic_cast<ConnectCheckStep*>(page->currentStep())) {
                        // The page is put into its fullest state, with an issue open and both
                        // fields filled, because long content is what breaks a narrow layout. The
                        // window is new for each width, so this toggle opens the entry.
                        check->issuesList()->toggle(check->issuesList()->items().first().first);
                        QTest::keyClicks(check->checker()->addressField()->editor(), "http://api.tavlen.example/v1/");
                        QTest::keyClicks(check->checker()->keyField()->editor(), "Bearer sk-1234567890");
                        click(check->checker()->checkButton());
                    }
                    settle();
                    // The check step is pictured at its end, where the verdict is.
                    if (auto* area = page->findChild<QScrollArea*>())
                        area->verticalScrollBar()->setValue(
                            s == ConnectStep::check ? area->verticalScrollBar()->maximum() : 0);
                    settle();
                    // Only the connect page is measured, though the picture shows the whole
                    // window. The list of offenders goes into the failure message together with
                    // the tool, width and theme.
                    const QStringList bad = outside(page);
                    EXPECT_TRUE(bad.isEmpty()) << tool << " " << width << " " << theme << "\n"
                                               << bad.join('\n').toStdString();
                    const QImage shot = root.grab().toImage();
                    ASSERT_FALSE(shot.isNull());
                    // Tool, step, width and theme are all part of the name, so no picture
                    // overwrites another.
                    const QString name =
                        QString("connect-%1-%2-%3-%4").arg(tool).arg(position(s) + 1).arg(width).arg(theme);
                    EXPECT_TRUE(shot.save(shotPath(name)));
                }
            }
        }
    }
    qunsetenv("TAVLEN_TAB");
}

// A user who signed in with a key sees it masked in every text; the
// all-models view lists every family under its heading.
TEST_F(ConnectShotsTest, MaskedKeyAndAllModels) {
    qputenv("TAVLEN_TAB", "connect");
    // The key is held by a shared object rather than the store, so it survives the new store made
    // for each theme and has to be cleared after the loop.
    API::shared().setKey(QString("tv_live_9f8e7d6c5b4a39281706"));
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        Paths::prefs().setValue("connect.tool", "codex");
        store = std::make_unique<Store>();
        startDemo();
        AppRoot root(*store);
        root.resize(1180, 900);
        root.show();
        settle();
        auto* page = root.findChild<ConnectPage*>();
        ASSERT_TRUE(page);
        page->setOS(ConnectOS::ps);
        page->go(ConnectStep::setup);
        settle();
        auto* setup = dynamic_cast<ConnectSetupStep*>(page->currentStep());
        ASSERT_TRUE(setup);
        // Opened before the picture is taken, so that the permanent block appears in it too.
        setup->disclosure()->setOpen(true);
        settle();
        // Looks for the part after the prefix, so the mask may still show tv_live_ but not the
        // whole rest of the key.
        EXPECT_FALSE(setup->shownText().contains("9f8e7d6c5b4a39281706"));
        EXPECT_TRUE(root.grab().save(shotPath(QString("connect-codex-key-%1").arg(theme))));
        page->go(ConnectStep::model);
        page->setAllModels(true);
        settle();
        EXPECT_TRUE(root.grab().save(shotPath(QString("connect-all-models-%1").arg(theme))));
    }
    API::shared().setKey(std::nullopt);
    qunsetenv("TAVLEN_TAB");
}
