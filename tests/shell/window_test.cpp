// The window as a whole: its default size, what it shows for each phase, the
// two breakpoints, and screenshots at the sizes users meet.
#include <QMainWindow>
#include <QRegularExpression>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <array>
#include <functional>
#include <vector>

#include "window/app_root.h"
#include "window/app_shell.h"
#include "window/page_view.h"
#include "window/tavlen_app.h"
#include "chat/message_row.h"
#include "chat/transcript.h"
#include "help/help_panel.h"
#include "import/import_session_sheet.h"
#include "library/studio_view.h"
#include "library/demo_pictures.h"
#include "design/anim.h"
#include "design/shell_button.h"
#include "design/t.h"
#include "shell/account_menu.h"
#include "design/menu_button.h"
#include "shell/chats_list.h"
#include "shell/login_view.h"
#include "shell/menu_sheet.h"
#include "shell/nav_row.h"
#include "design/icon_button.h"
#include "design/fonts.h"
#include "shell/side_panel.h"
#include "shell/top_bar.h"
#include "design/menu_layer.h"
#include "design/menu_card.h"
#include "design/menu_row.h"
#include "shell_fixture.h"
#include "support/real_input.h"
#include "support/shots.h"
#include "support/source_dir.h"
#include "support/shared_state.h"

using namespace tavlen;

TEST(TavlenAppSize, ReadsWidthByHeightOrFallsBack) {
    const struct {
        const char* text;
        QSizeF size;
    } cases[] = {
        {"", {1180, 780}},          {"1200", {1180, 780}},      {"1200x", {1180, 780}},
        {"x800", {1180, 780}},      {"1200X800", {1180, 780}},  {"1200x800x600", {1180, 780}},
        {"1400x900", {1400, 900}},  {"1400xx900", {1400, 900}}, {"1400xabcx900", {1400, 900}},
        {"1.4e3x9e2", {1400, 900}}, {"nanx900", {1180, 780}},   {"infx900", {1180, 780}},
        {"0x900", {1180, 780}},     {"-5x900", {1180, 780}},    {"1e400x900", {1180, 780}},
    };
    for (const auto& c : cases) EXPECT_EQ(TavlenApp::sizeFrom(c.text), c.size) << c.text;
}

class WindowTest : public ShellFixture {
protected:
    // The demo's shell at full width, its motion run by hand from here on.
    AppShell* shownByHand(AppRoot& root) {
        AppShell* shell = openDemo(root, 1180, 760);
        AnimClock::setInstant(false);
        AnimClock::setManualTime(10.0);
        return shell;
    }
};

TEST_F(WindowTest, KeepsTheMinimumSizeWhateverTheVariable) {
    qputenv("TAVLEN_SIZE", "100x100");
    TavlenApp window(*store);
    qunsetenv("TAVLEN_SIZE");
    window.show();
    QApplication::processEvents();
    // The content keeps 400 by 520 whatever the window's menu bar takes.
    QWidget* root = window.centralWidget();
    EXPECT_EQ(root->minimumSize(), QSize(400, 520));
    EXPECT_GE(window.minimumSizeHint().height(), 520 + window.menuBar()->height());
    window.resize(100, 100);
    QApplication::processEvents();
    EXPECT_GE(root->width(), 400);
    EXPECT_GE(root->height(), 520);
}

TEST_F(WindowTest, ShowsTheFaceThenSignInThenShell) {
    AppRoot root(*store);
    root.resize(1000, 700);
    EXPECT_EQ(root.content()->metaObject()->className(), QByteArray("QWidget"));  // the loading face
    store->setPhase(Store::Phase::signedOut);
    EXPECT_TRUE(qobject_cast<LoginView*>(root.content()));
    store->setPhase(Store::Phase::signedIn);
    EXPECT_TRUE(qobject_cast<AppShell*>(root.content()));
}

TEST_F(WindowTest, SidePanelOnlyFrom768AndTheTopBarKnows) {
    AppRoot root(*store);
    openDemo(root, 767, 700);
    auto* shell = qobject_cast<AppShell*>(root.content());
    ASSERT_TRUE(shell);
    EXPECT_FALSE(shell->sidePanel());
    EXPECT_TRUE(shell->topBar()->sidebarHidden());
    root.resize(768, 700);
    settle();
    EXPECT_TRUE(shell->sidePanel());
    EXPECT_FALSE(shell->topBar()->sidebarHidden());
}

// After a collapse and an expand the resize handle lies on top along its
// whole length, over the top bar's band too, and a drag there sets the width.
TEST_F(WindowTest, TheResizeHandleStaysOnTopAfterACollapseAndAnExpand) {
    AppRoot root(*store);
    auto* shell = shownByHand(root);
    ASSERT_TRUE(shell && shell->sidePanel());
    store->setSidebarOpen(false);
    for (int i = 0; i < 30; ++i) AnimClock::advance(0.02);
    settle();
    store->setSidebarOpen(true);
    for (int i = 0; i < 30; ++i) AnimClock::advance(0.02);
    settle();
    AnimClock::setManualTime(std::nullopt);
    AnimClock::setInstant(true);
    QWidget* handle = shell->sidePanel()->handle();
    ASSERT_TRUE(handle && handle->isVisible());
    for (const QPoint at :
         {QPoint(1, 20), QPoint(handle->width() - 1, 20), QPoint(1, 400), QPoint(handle->width() - 1, 400)}) {
        const QPoint inShell = handle->mapTo(shell, at);
        EXPECT_EQ(shell->childAt(inShell), handle) << at.x() << "," << at.y();
    }
    const qreal before = store->sidebarWidth();
    QWidget* top = handle->window();
    const QPoint from = handle->mapTo(top, QPoint(handle->width() / 2, 20));
    RealInput::pressAt(top, from);
    RealInput::turn();
    QTest::mouseMove(RealInput::windowOf(top), from + QPoint(40, 0));
    RealInput::turn();
    RealInput::releaseAt(top, from + QPoint(40, 0));
    RealInput::turn();
    EXPECT_NEAR(store->sidebarWidth(), before + 40, 1) << "dragged over the top bar's band";
}

// The column and what stands in it move together: at every frame of a
// collapse and of an expand, both started by a click on the toggle, the
// sidebar or the rail fills the side panel's column, with no empty band
// beside it, and the page begins where the column ends.
TEST_F(WindowTest, TheSidePanelsPartFillsItsColumnThroughTheMotion) {
    AppRoot root(*store);
    auto* shell = shownByHand(root);
    ASSERT_TRUE(shell && shell->sidePanel());
    for (const bool opening : {false, true}) {
        SCOPED_TRACE(opening ? "expanding" : "collapsing");
        SidePanel* panel = shell->sidePanel();
        ShellButton* toggle = nullptr;
        for (ShellButton* b : panel->findChildren<ShellButton*>())
            if (b->isVisible() && b->accessibleName() == (opening ? "Показать меню" : "Скрыть меню")) toggle = b;
        ASSERT_TRUE(toggle);
        RealInput::click(toggle);
        ASSERT_EQ(store->sidebarOpen(), opening);
        int between = 0;
        for (int i = 0; i < 25; ++i) {
            AnimClock::advance(0.02);
            RealInput::turn();
            const int w = panel->width();
            if (w > SidePanel::kRail && w < store->sidebarWidth()) ++between;
            QWidget* part = nullptr;
            for (QWidget* p : {static_cast<QWidget*>(panel->sidebar()), static_cast<QWidget*>(panel->rail())})
                if (p && p->isVisible()) {
                    EXPECT_FALSE(part) << "the sidebar and the rail at once";
                    part = p;
                }
            ASSERT_TRUE(part);
            EXPECT_EQ(part->x(), 0);
            EXPECT_GE(part->geometry().right(), w - 1)
                << "at frame " << i << " the " << part->metaObject()->className() << " ends at "
                << part->geometry().right() + 1 << " in a column " << w << " wide";
            EXPECT_EQ(shell->pageView()->x(), panel->geometry().right() + 1);
            if (i == 4) root.grab().save(shotPath(opening ? "side_panel_expanding" : "side_panel_collapsing"));
        }
        EXPECT_GT(between, 3) << "the column moved";
        EXPECT_EQ(panel->width(), int(opening ? store->sidebarWidth() : SidePanel::kRail));
        EXPECT_TRUE(opening ? panel->sidebar() && panel->sidebar()->isVisible()
                            : panel->rail() && panel->rail()->isVisible());
    }
    AnimClock::setManualTime(std::nullopt);
    AnimClock::setInstant(true);
}

// The narrow menu sheet slides out however it is closed: by "Закрыть" as by
// a tap beside it.
TEST_F(WindowTest, TheMenuSheetSlidesOutWhenClosedByItsButton) {
    AppRoot root(*store);
    openDemo(root, 600, 700);
    auto* shell = qobject_cast<AppShell*>(root.content());
    store->setShowMenu(true);
    settle();
    QPointer<MenuSheet> sheet = shell->menuSheet();
    ASSERT_TRUE(sheet);
    ShellButton* close = nullptr;
    for (ShellButton* b : sheet->findChildren<ShellButton*>())
        if (b->accessibleName() == "Закрыть") close = b;
    ASSERT_TRUE(close);
    AnimClock::setInstant(false);
    AnimClock::setManualTime(10.0);
    RealInput::click(close);
    EXPECT_FALSE(store->showMenu());
    ASSERT_TRUE(sheet) << "still on screen while it slides out";
    AnimClock::advance(0.04);
    EXPECT_LT(sheet->panelRect().right(), sheet->sheetWidth());
    EXPECT_GT(sheet->panelRect().right(), 0);
    AnimClock::advance(0.3);
    RealInput::turn();
    AnimClock::setManualTime(std::nullopt);
    AnimClock::setInstant(true);
    EXPECT_FALSE(sheet) << "gone once out";
}

// A swipe on the menu sheet closes it by how far and how fast it ends: the
// speed is the pointer's over its last movements, read from the events' own
// times, so a flick after a rest closes and a slow drag or a flick held still
// before the release does not. Each drag is a press, moves with the button
// held and a release, sent through the window at the times given.
TEST_F(WindowTest, TheMenuSheetClosesOnAFlickJudgedByItsLastMovements) {
    struct Step {
        int afterMs;  // since the previous event
        int x;        // from the press, to the left when negative
    };
    const struct {
        const char* name;
        std::vector<Step> moves;  // the release comes at the last one's place and time
        int releaseAfterMs;
        bool closes;
    } cases[] = {
        {"a flick of 55 px in 40 ms", {{10, -14}, {10, -28}, {10, -42}, {10, -55}}, 0, true},
        {"a rest of 0.7 s, then the same flick", {{710, -14}, {10, -28}, {10, -42}, {10, -55}}, 0, true},
        {"55 px over a second", {{200, -14}, {200, -25}, {200, -36}, {200, -46}, {200, -55}}, 0, false},
        {"a flick held still, then let go", {{10, -14}, {10, -28}, {10, -42}, {10, -55}}, 200, false},
        {"a slow drag past 70 px", {{300, -20}, {300, -40}, {300, -60}, {300, -75}}, 0, true},
        {"a flick to the right", {{10, 14}, {10, 28}, {10, 42}, {10, 55}}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store = std::make_unique<Store>();
        AppRoot root(*store);
        AppShell* shell = openDemo(root, 600, 700);
        store->setShowMenu(true);
        settle();
        QPointer<MenuSheet> sheet = shell->menuSheet();
        ASSERT_TRUE(sheet);
        QWindow* window = RealInput::windowOf(&root);
        const QPoint from = sheet->mapTo(&root, QPoint(int(sheet->sheetWidth() / 2), sheet->height() / 2));
        // Times of their own, after any QTest has used, and handed back so
        // later clicks are not read as doubles.
        int t = QTest::lastMouseTimestamp + 10000;
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held, Qt::MouseButton button) {
            qt_handleMouseEvent(window, at, window->mapToGlobal(at), held, button, type, {}, t);
            RealInput::turn();
        };
        send(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        t += 1000;
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        QPoint at = from;
        for (const Step& s : c.moves) {
            t += s.afterMs;
            at = from + QPoint(s.x, 0);
            send(QEvent::MouseMove, at, Qt::LeftButton, Qt::NoButton);
        }
        t += c.releaseAfterMs;
        send(QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::LeftButton);
        QTest::lastMouseTimestamp = t + 1000;
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->closing(), c.closes);
        if (!c.closes) EXPECT_EQ(sheet->panelRect().left(), 0) << "back in its place";
    }
}

// Crossing 768 the side panel moves in from the leading edge and out again.
TEST_F(WindowTest, TheSidePanelMovesInAndOutAtTheLeadingEdge) {
    AppRoot root(*store);
    openDemo(root, 700, 700);
    auto* shell = qobject_cast<AppShell*>(root.content());
    AnimClock::setInstant(false);
    AnimClock::setManualTime(10.0);
    root.resize(1000, 700);
    RealInput::turn();
    QPointer<SidePanel> panel = shell->sidePanel();
    ASSERT_TRUE(panel);
    EXPECT_LT(panel->x(), -panel->width() / 2) << "starts off the leading edge";
    AnimClock::advance(0.1);
    const int mid = panel->x();
    EXPECT_GT(mid, -panel->width());
    EXPECT_LT(mid, 0);
    AnimClock::advance(0.4);
    EXPECT_EQ(panel->x(), 0);
    root.resize(700, 700);
    RealInput::turn();
    EXPECT_FALSE(shell->sidePanel());
    ASSERT_TRUE(panel) << "still there while it leaves";
    AnimClock::advance(0.1);
    EXPECT_LT(panel->x(), 0);
    EXPECT_GT(panel->x(), -panel->width());
    AnimClock::advance(0.4);
    RealInput::turn();
    EXPECT_FALSE(panel) << "gone once out";
    AnimClock::setManualTime(std::nullopt);
    AnimClock::setInstant(true);
}

// Below 768 the menu sheet's rows are 44 high and its group labels take
// their narrow size: opened on a fresh narrow start, after the window was
// narrowed, and when it is resized while the sheet shows.
TEST_F(WindowTest, TheMenuSheetsRowsTakeTheirNarrowHeight) {
    const struct {
        const char* name;
        int start, width;
        bool openFirst;  // the sheet opens before the resize
    } cases[] = {{"fresh", 600, 600, false}, {"narrowed", 1000, 600, false}, {"resized open", 600, 700, true},
                 {"narrowed open", 700, 500, true}};
    const qreal label = QFontMetricsF(Font::inter(13, QFont::Medium)).height() + 20;
    for (const auto& c : cases) {
        store = std::make_unique<Store>();
        AppRoot root(*store);
        auto* shell = openDemo(root, c.start, 700);
        auto open = [&] {
            IconButton* menu = nullptr;
            for (IconButton* b : root.findChildren<IconButton*>())
                if (b->accessibleName() == "Меню" && b->isVisible()) menu = b;
            ASSERT_TRUE(menu) << c.name;
            RealInput::click(menu);
            settle();
        };
        if (c.openFirst) open();
        root.resize(c.width, 700);
        settle();
        if (!c.openFirst) open();
        ASSERT_TRUE(shell->menuSheet()) << c.name;
        const auto rows = shell->menuSheet()->findChildren<NavRow*>();
        EXPECT_EQ(rows.size(), 10) << c.name;
        for (NavRow* row : rows) EXPECT_EQ(row->height(), 44) << c.name << " " << row->accessibleName().toStdString();
        const auto labels = shell->menuSheet()->findChildren<GroupLabel*>();
        EXPECT_EQ(labels.size(), 3) << c.name;
        for (GroupLabel* l : labels) EXPECT_EQ(l->height(), qRound(label)) << c.name;
    }
}

TEST_F(WindowTest, WideningDropsTheMenuSheetForGood) {
    AppRoot root(*store);
    openDemo(root, 600, 700);
    auto* shell = qobject_cast<AppShell*>(root.content());
    store->setShowMenu(true);
    ASSERT_TRUE(shell->menuSheet());
    EXPECT_EQ(shell->menuSheet()->sheetWidth(), 320);
    root.resize(900, 700);
    settle();
    EXPECT_FALSE(store->showMenu());
    root.resize(600, 700);
    settle();
    EXPECT_FALSE(shell->menuSheet());
    // A sheet asked for in a wide window shows nothing.
    root.resize(900, 700);
    store->setShowMenu(true);
    EXPECT_FALSE(shell->menuSheet());
}

// The README tells below which width the demo's "menu" opens with the menu
// sheet; the window does as it says just below that width and not at it.
TEST_F(WindowTest, TheMenuTabOpensItsSheetWhereTheReadmeSays) {
    QFile readme(sourceDir() + "/README.md");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    static const QRegularExpression said(QStringLiteral(R"(^\| `TAVLEN_TAB` \|.*"menu" \([^)]*below (\d+) px)"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = said.match(QString::fromUtf8(readme.readAll()));
    ASSERT_TRUE(m.hasMatch()) << "the README gives no width for \"menu\"";
    const int below = m.captured(1).toInt();
    for (const int width : {below - 1, below}) {
        SCOPED_TRACE(width);
        qputenv("TAVLEN_TAB", "menu");
        store = std::make_unique<Store>();
        AppRoot root(*store);
        AppShell* shell = openDemo(root, width, 780);
        qunsetenv("TAVLEN_TAB");
        ASSERT_TRUE(shell);
        const bool narrow = width < below;
        EXPECT_EQ(shell->menuSheet() && shell->menuSheet()->isVisible(), narrow);
        EXPECT_EQ(store->showMenu(), narrow);
    }
}

// The program's own start lays its shell out once, at the window's size: a
// window below 768 opens the demo's "menu" with its sheet; a wider one drops
// the ask, as a window that widens does, and never makes a sheet at all.
TEST_F(WindowTest, TheProgramsStartBuildsTheShellAtTheWindowsSize) {
    const ProgramEnvGuard env;
    const struct {
        const char* size;
        bool sheet;
    } cases[] = {{"767x780", true}, {"768x780", false}, {"1180x780", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        qputenv("TAVLEN_DEMO", "1");
        qputenv("TAVLEN_TAB", "menu");
        qputenv("TAVLEN_SIZE", c.size);
        store = std::make_unique<Store>();
        TavlenApp window(*store);
        window.start();
        auto* shell = qobject_cast<AppShell*>(window.root()->content());
        ASSERT_TRUE(shell);
        EXPECT_EQ(shell->size(), TavlenApp::sizeFrom(c.size).toSize());
        EXPECT_EQ(store->showMenu(), c.sheet);
        EXPECT_EQ(shell->findChildren<MenuSheet*>().size(), c.sheet ? 1 : 0);
    }
}

TEST_F(WindowTest, HelpPanelTakesTheWholeWindowBelow640) {
    AppRoot root(*store);
    openDemo(root, 639, 700);
    auto* shell = qobject_cast<AppShell*>(root.content());
    store->setShowHelp(true);
    ASSERT_TRUE(shell->helpPanel());
    EXPECT_TRUE(shell->helpPanel()->full());
    root.resize(640, 700);
    settle();
    EXPECT_FALSE(shell->helpPanel()->full());
}

TEST_F(WindowTest, SidebarCommandFlipsItsTitleAndThePreference) {
    TavlenApp window(*store);
    EXPECT_EQ(window.sidebarAction()->text(), "Скрыть меню");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // The command's shortcut, pressed on the window as a person does.
    RealInput::key(&window, Qt::Key_S, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_FALSE(store->sidebarOpen());
    EXPECT_EQ(window.sidebarAction()->text(), "Показать меню");
    EXPECT_EQ(Paths::prefs().value("sidebarOpen").typeId(), QMetaType::Bool);
    EXPECT_FALSE(Paths::prefs().value("sidebarOpen").toBool());
}

// The window's menu leads a signed-in user to the session import and to the
// image studio: a click on the menu bar's title, then on the command. While
// nobody is signed in the two commands are off and a click does nothing.
TEST_F(WindowTest, MenuCommandsOpenTheImportAndTheStudio) {
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    TavlenApp window(*store);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    const auto choose = [&](const QString& menuTitle, const QString& command) {
        QMenu* menu = nullptr;
        for (QAction* a : window.menuBar()->actions())
            if (a->text() == menuTitle) menu = a->menu();
        ASSERT_TRUE(menu) << menuTitle.toStdString();
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == command) action = a;
        ASSERT_TRUE(action) << command.toStdString();
        RealInput::click(window.menuBar(), window.menuBar()->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 20000));
        RealInput::click(menu, menu->actionGeometry(action).center());
        if (menu->isVisible()) RealInput::key(menu, Qt::Key_Escape);  // a command that is off leaves it open
        RealInput::turn();
    };
    struct Case {
        const char* menu;
        const char* command;
        std::function<bool()> opened;
    };
    const Case cases[] = {
        {"Файл", "Импорт сессии…", [&] { return store->showImport() && window.findChild<ImportSessionSheet*>(); }},
        {"Вид", "Sketchworks", [&] { return store->showStudio() && window.findChild<StudioView*>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        store->setPhase(Store::Phase::signedOut);
        RealInput::turn();
        choose(QString::fromUtf8(c.menu), QString::fromUtf8(c.command));
        EXPECT_FALSE(store->showImport() || store->showStudio());
        store->setPhase(Store::Phase::signedIn);
        RealInput::turn();
        choose(QString::fromUtf8(c.menu), QString::fromUtf8(c.command));
        EXPECT_TRUE(QTest::qWaitFor(c.opened, 20000));
        store->setShowImport(false);
        store->setShowStudio(false);
    }
}

// The window with its File and View menus open, both themes, at the widths
// users meet, for looking at.
TEST_F(WindowTest, RendersTheWindowMenus) {
    svc.on("GET", "/api/chats", Answer::json(200, QByteArray(R"({"items":[]})")));
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (int width : {1180, 768, 600}) {
            qputenv("TAVLEN_SIZE", QByteArray::number(width) + "x780");
            store = std::make_unique<Store>();
            store->setPhase(Store::Phase::signedIn);
            TavlenApp window(*store);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            window.activateWindow();
            for (const char* title : {"Файл", "Вид"}) {
                QMenu* menu = nullptr;
                for (QAction* a : window.menuBar()->actions())
                    if (a->text() == QString::fromUtf8(title)) menu = a->menu();
                ASSERT_TRUE(menu);
                RealInput::click(window.menuBar(), window.menuBar()->actionGeometry(menu->menuAction()).center());
                ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 20000));
                for (QAction* a : menu->actions()) EXPECT_TRUE(a->isSeparator() || a->isEnabled()) << a->text().toStdString();
                const QString name = QString("window-menu-%1-%2-%3").arg(title == std::string("Файл") ? "file" : "view", theme).arg(width);
                // The menu as it stands over the window's top-left corner.
                QImage shot = window.grab().toImage();
                QPainter p(&shot);
                p.drawPixmap(menu->mapTo(menu, QPoint()) + window.mapFromGlobal(menu->pos()), menu->grab());
                p.end();
                EXPECT_TRUE(shot.save(shotPath(name)));
                RealInput::key(menu, Qt::Key_Escape);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 20000));
            }
        }
        qunsetenv("TAVLEN_SIZE");
    }
}

// Screenshots of the demo window, signed in and out, both themes, three widths.
TEST_F(WindowTest, RendersAtTheSizesUsersMeet) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        for (const char* demo : {"1", "login"}) {
            store = std::make_unique<Store>();
            startDemo(demo);
            for (int width : {1180, 700, 600}) {
                AppRoot root(*store);
                root.resize(width, 780);
                root.show();
                settle();
                const QImage shot = root.grab().toImage();
                EXPECT_FALSE(shot.isNull());
                const QString name =
                    QString("window-%1-%2-%3").arg(demo == QByteArray("1") ? "in" : "out", theme).arg(width);
                EXPECT_TRUE(shot.save(shotPath(name)));
            }
        }
    }
}

// Hostile chat titles and a very long list: rows are painted, never built as
// widgets, and a title with markup or line breaks shows as one plain line.
TEST_F(WindowTest, FiveThousandChatsBuildNoRowWidgets) {
    setTheme("light");
    startDemo();
    QList<ChatMeta> chats;
    for (int i = 0; i < 5000; ++i)
        chats.append({QString("c%1").arg(i),
                      i == 0 ? QString("<b>жирный</b>\nвторая строка") : QString("Чат номер %1").arg(i), 1e12, 1e12});
    store->setChats(chats);
    AppRoot root(*store);
    root.resize(1180, 780);
    root.show();
    settle();
    const auto lists = root.findChildren<ChatsList*>();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_LT(lists[0]->findChildren<QWidget*>().size(), 5);
    EXPECT_LT(root.findChildren<QWidget*>().size(), 400);
    EXPECT_GE(lists[0]->sizeHint().height(), 5000 * lists[0]->rowHeight());
    const QImage shot = root.grab().toImage();
    // The panel's own colour shows behind the rows; nothing paints over it.
    EXPECT_EQ(shot.pixelColor(240, 700).rgb(), T::sidepanel.resolve(false).rgb());
    EXPECT_TRUE(shot.save(shotPath("window-5000-chats")));
}

// The two ways to the rest of the window: the slide-over menu of a narrow
// window and the account menu of a wide one.
TEST_F(WindowTest, RendersTheMenuSheetAndTheAccountMenu) {
    for (const char* theme : {"dark", "light"}) {
        setTheme(theme);
        store = std::make_unique<Store>();
        startDemo();
        {
            AppRoot root(*store);
            root.resize(600, 780);
            root.show();
            settle();
            store->setShowMenu(true);
            settle();
            EXPECT_TRUE(root.grab().save(shotPath(QString("window-sheet-%1").arg(theme))));
            store->setShowMenu(false);
        }
        AppRoot root(*store);
        root.resize(1180, 780);
        root.show();
        settle();
        const auto accounts = root.findChildren<AccountMenu*>();
        ASSERT_FALSE(accounts.isEmpty());
        QWidget* button = accounts[0]->button();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settle();
        EXPECT_TRUE(root.grab().save(shotPath(QString("window-account-%1").arg(theme))));
    }
}

// The narrow window's menu sheet opened by keys, at the widths a half
// screen gives and at the narrowest: the keyboard's ring on its first
// control, the page dimmed behind it.
TEST_F(WindowTest, RendersTheMenuSheetOpenedByKeys) {
    for (const char* theme : {"dark", "light"})
        for (const int width : {700, 400}) {
            SCOPED_TRACE(std::string(theme) + " " + std::to_string(width));
            setTheme(theme);
            store = std::make_unique<Store>();
            startDemo();
            AppRoot root(*store);
            root.resize(width, 780);
            root.show();
            QApplication::setActiveWindow(&root);
            settle();
            auto* bar = root.findChild<TopBar*>();
            ASSERT_TRUE(bar);
            QTest::keyClick(&root, Qt::Key_Shift);
            for (int i = 0; i < 200 && QApplication::focusWidget() != bar->menuButton(); ++i) {
                QWidget* f = QApplication::focusWidget();
                QTest::keyClick(f ? f : &root, Qt::Key_Tab);
                settle();
            }
            ASSERT_EQ(QApplication::focusWidget(), bar->menuButton());
            QTest::keyClick(bar->menuButton(), Qt::Key_Space);
            settle();
            auto* shell = qobject_cast<AppShell*>(root.content());
            ASSERT_TRUE(shell && shell->menuSheet());
            EXPECT_TRUE(shell->menuSheet()->isAncestorOf(QApplication::focusWidget()));
            EXPECT_TRUE(root.grab().save(shotPath(QString("window-sheet-keys-%1-%2").arg(width).arg(theme))));
        }
}

// The account menu in the whole window, clicked as a person clicks: the row
// under the pointer runs its action, and "Выйти" signs out rather than
// opening whatever lay under the menu.
TEST_F(WindowTest, AccountMenuRowsAnswerRealClicks) {
    startDemo();
    AppRoot root(*store);
    root.resize(1180, 780);
    root.show();
    settle();
    auto rowTitled = [&](const QString& title) -> MenuRow* {
        auto* layer = root.findChild<MenuLayer*>();
        if (!layer || !layer->card()) return nullptr;
        for (auto* row : layer->card()->findChildren<MenuRow*>())
            if (row->title() == title) return row;
        return nullptr;
    };
    const auto accounts = root.findChildren<AccountMenu*>();
    ASSERT_FALSE(accounts.isEmpty());
    RealInput::click(accounts[0]->button());
    MenuRow* settings = rowTitled("Настройки");
    ASSERT_TRUE(settings);
    RealInput::click(settings);
    EXPECT_EQ(store->page(), Page::settings);

    settle();
    RealInput::click(root.findChildren<AccountMenu*>().value(0)->button());
    MenuRow* out = rowTitled("Выйти");
    ASSERT_TRUE(out);
    RealInput::click(out);
    ASSERT_TRUE(waitUntil([&] { return store->phase() == Store::Phase::signedOut; }));
}

// A start-up that is over before the window shows (demo mode) puts the whole
// shell in the first frame: no cross-fade from the face, and in the light
// theme no dark block anywhere while the window comes up.
TEST_F(WindowTest, TheFirstFramesOfALightStartShowTheShellWithoutADarkArea) {
    qputenv("TAVLEN_DEMO", "1");
    setTheme("light");
    TavlenApp window(*store);
    window.resize(1180, 780);
    window.start();
    window.show();
    ASSERT_TRUE(window.root());
    EXPECT_TRUE(window.root()->settled());
    EXPECT_TRUE(qobject_cast<AppShell*>(window.root()->content()));
    for (int frame = 0; frame < 4; ++frame) {
        QApplication::processEvents();
        const QImage img = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Text is dark in this theme, but never a solid 40-pixel block.
        for (int y = 0; y + 40 <= img.height(); y += 20)
            for (int x = 0; x + 40 <= img.width(); x += 20) {
                bool allDark = true;
                for (int dy = 0; dy < 40 && allDark; dy += 4)
                    for (int dx = 0; dx < 40 && allDark; dx += 4)
                        if (qGray(img.pixel(x + dx, y + dy)) > 60) allDark = false;
                ASSERT_FALSE(allDark) << "frame " << frame << " dark at " << x << "," << y;
            }
    }
}

// The demo pictures appear in no first frame: their files are drawn once that
// frame is out, not while the window waits to show it.
TEST_F(WindowTest, TheDemoPicturesAreDrawnAfterTheFirstFrame) {
    qputenv("TAVLEN_DEMO", "1");
    TavlenApp window(*store);
    window.resize(1180, 780);
    int drawn = 0;
    const DemoArtistGuard artistBack(&DemoPictures::draw);
    Library::setDemoArtist([&drawn](int i) {
        ++drawn;
        return Library::plainDemo(i);
    });
    // The first paint of the window on the screen, as the start-up marker counts it.
    int drawnAtFirstFrame = -1;
    struct FirstPaint : QObject {
        QWidget* window = nullptr;
        std::function<void()> seen;
        bool eventFilter(QObject* o, QEvent* e) override {
            auto* w = qobject_cast<QWidget*>(o);
            if (e->type() == QEvent::Paint && seen && w && w->window() == window && window->windowHandle() &&
                window->windowHandle()->isExposed())
                std::exchange(seen, nullptr)();
            return false;
        }
    } firstPaint;
    firstPaint.window = &window;
    firstPaint.seen = [&] { drawnAtFirstFrame = drawn; };
    window.start();
    settle();
    EXPECT_EQ(drawn, 0) << "drawn before the window showed";
    QSignalSpy files(&store->library(), &Library::filesChanged);
    qApp->installEventFilter(&firstPaint);
    window.show();
    ASSERT_TRUE(files.wait(5000));
    EXPECT_EQ(drawnAtFirstFrame, 0);
    EXPECT_EQ(drawn, Library::kDemoCount);
    EXPECT_TRUE(QFile::exists(*store->library().url(store->library().items()[0])));
}

// The picture exchange of the demo: the answer's picture comes with the
// demo's files, after the first frame, and its row then draws it, laid out
// anew for its height.
TEST_F(WindowTest, TheDemoAnswerDrawsItsPictureOnceTheFileIsWritten) {
    qputenv("TAVLEN_DEMO", "1");
    qputenv("TAVLEN_PICTURE", "1");
    struct Unset {
        ~Unset() { qunsetenv("TAVLEN_PICTURE"); }
    } unset;
    TavlenApp window(*store);
    window.resize(1180, 900);
    window.start();
    window.show();
    auto* t = window.findChild<Transcript*>();
    ASSERT_TRUE(t);
    ASSERT_TRUE(settleUntil([&] { return !store->library().demoFilesDue(); }));
    const QString id = store->messages().last().id;
    ASSERT_EQ(store->messages().last().image, QString("demo0"));
    t->scrollToBottom(0);
    ASSERT_TRUE(settleUntil([&] {
        MessageRow* row = t->row(id);
        return row && row->pictureShown();
    }));
    t->scrollToBottom(0);
    settle();
    MessageRow* row = t->row(id);
    const QRectF shown = row->pictureRect().translated(t->columnLeft(), t->rowTop(id) - t->scrollTop());
    ASSERT_GT(shown.width(), 100);
    ASSERT_TRUE(QRectF(t->viewport()->rect()).contains(shown));
    EXPECT_GE(row->height(), row->pictureRect().bottom());

    // What the viewport shows there is the file, block by block.
    const QImage file(*store->library().url(store->library().items()[0]));
    ASSERT_FALSE(file.isNull());
    const QImage painted = t->viewport()->grab(shown.toAlignedRect()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = file.scaled(painted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    auto mean = [](const QImage& img, QRect block) {
        qint64 r = 0, g = 0, b = 0, n = 0;
        for (int y = block.top(); y <= block.bottom(); ++y)
            for (int x = block.left(); x <= block.right(); ++x) {
                const QRgb c = img.pixel(x, y);
                r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
            }
        return std::array<qint64, 3>{r / n, g / n, b / n};
    };
    const int side = painted.width() / 8;
    for (int by = 1; by < 7; ++by)
        for (int bx = 1; bx < 7; ++bx) {
            const QRect block(bx * side, by * painted.height() / 8, side, side);
            const auto a = mean(painted, block), b = mean(expected, block);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 10) << bx << "," << by;
        }
    EXPECT_TRUE(window.grab().toImage().save(shotPath("demo-picture-answer")));
}
