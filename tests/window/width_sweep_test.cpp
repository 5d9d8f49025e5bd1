// Every screen of the window at every width users meet and in both themes,
// checked on the widget tree: a control with a fixed size keeps it, and no
// visible child reaches outside its parent or the window. A page joins the
// sweep by one line in `screens()`.
#include <QAbstractScrollArea>
#include <QTest>
#include <functional>

#include "agent/repo_chip.h"
#include "chat/clip_button.h"
#include "chat/composer.h"
#include "chat/mode_chip.h"
#include "chat/model_chip.h"
#include "chat/send_button.h"
#include "design/icon_button.h"
#include "design/menu_button.h"
#include "design/menu_row.h"
#include "design/capsule_button.h"
#include "design/sheet_close_button.h"
#include "library/library_page.h"
#include "shell/chats_list.h"
#include "shell/login_view.h"
#include "shell/shell_fixture.h"
#include "shell/top_bar.h"
#include "window/app_root.h"

using namespace tavlen;

namespace {

const int kWidths[] = {1180, 900, 830, 800, 780, 768, 767, 700, 640, 639, 600, 400};
constexpr int kHeight = 780;

// A real click: press and release sent to the widget under the point,
// with the event loop turning in between.
void clickAt(QWidget* root, QPoint at) {
    QWidget* target = root->childAt(at);
    if (!target) target = root;
    const QPoint local = target->mapFrom(root, at);
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    QApplication::processEvents();
    QTest::mouseRelease(target, Qt::LeftButton, {}, local);
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

template <class W>
W* visibleOne(QWidget* root) {
    for (W* w : root->findChildren<W*>())
        if (w->isVisibleTo(root)) return w;
    return nullptr;
}

void clickCentre(QWidget* root, QWidget* w) {
    ASSERT_TRUE(w);
    clickAt(root, w->mapTo(root, w->rect().center()));
}

struct Screen {
    const char* name;
    // Environment of the demo: TAVLEN_DEMO and its switches.
    std::vector<std::pair<const char*, const char*>> env;
    // What is done in the shown window before it is checked, by real input
    // where a user would act.
    std::function<void(Store&, AppRoot&)> then = {};
};

// Opens the repository chip's menu and picks the row titled `title`.
void pickAgentRow(AppRoot& root, const char* title) {
    auto* chip = visibleOne<RepoChip>(&root);
    ASSERT_TRUE(chip);
    clickCentre(&root, chip->button());
    for (MenuRow* row : root.findChildren<MenuRow*>())
        if (row->isVisibleTo(&root) && row->title() == QString::fromUtf8(title)) return clickCentre(&root, row);
    ADD_FAILURE() << "no menu row " << title;
}

// Right-clicks the first chat of the visible chats list (the side panel's,
// or the menu sheet's in a narrow window) through the window, and picks the
// menu row titled `title` when one is given.
void chatMenu(AppRoot& root, const char* title = nullptr) {
    auto* list = visibleOne<ChatsList>(&root);
    ASSERT_TRUE(list);
    QWindow* window = root.windowHandle();
    ASSERT_TRUE(window);
    const QPoint at = list->mapTo(&root, list->rowRect(0).center().toPoint());
    QTest::mousePress(window, Qt::RightButton, {}, at);
    QApplication::processEvents();
    QTest::mouseRelease(window, Qt::RightButton, {}, at);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    if (!title) return;
    for (MenuRow* row : root.findChildren<MenuRow*>())
        if (row->isVisibleTo(&root) && row->title() == QString::fromUtf8(title)) return clickCentre(&root, row);
    ADD_FAILURE() << "no menu row " << title;
}

const std::vector<Screen>& screens() {
    static const std::vector<Screen> all = {
        {"out-web", {{"TAVLEN_DEMO", "login"}}},
        {"out-key",
         {{"TAVLEN_DEMO", "login"}},
         [](Store&, AppRoot& root) {
             auto* login = qobject_cast<LoginView*>(root.content());
             ASSERT_TRUE(login);
             clickCentre(&root, login->toggleButton());
             ASSERT_TRUE(login->withKey());
         }},
        {"new-chat", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_EMPTY", "1"}}},
        {"chat", {{"TAVLEN_DEMO", "1"}}},
        {"agent", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_AGENT", "1"}}},
        {"agent-run", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_AGENT", "run"}}},
        {"agent-changes",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_AGENT", "run"}},
         [](Store&, AppRoot& root) { pickAgentRow(root, "Изменения"); }},
        {"agent-picker",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_AGENT", "run"}},
         [](Store&, AppRoot& root) { pickAgentRow(root, "Другой репозиторий…"); }},
        {"menu-sheet", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "menu"}}},
        {"top-up", {{"TAVLEN_DEMO", "1"}}, [](Store& store, AppRoot&) { store.setShowTopUp(true); }},
        {"models", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "models"}}},
        // The collapse is kept for this screen alone: the screens after it
        // start with the sidebar open.
        {"rail",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "rail"}},
         [](Store&, AppRoot&) { Paths::prefs().remove("sidebarOpen"); }},
        {"settings", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "settings"}}},
        {"settings-providers", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "settings"}, {"TAVLEN_SUB", "providers"}}},
        {"settings-security", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "settings"}, {"TAVLEN_SUB", "security"}}},
        {"extensions", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "extensions"}}},
        {"extensions-connectors", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "extensions"}, {"TAVLEN_SUB", "connectors"}}},
        {"extensions-skills", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "extensions"}, {"TAVLEN_SUB", "skills"}}},
        {"settings-data", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "settings"}, {"TAVLEN_SUB", "data"}}},
        {"help", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "help"}, {"TAVLEN_SUB", "chat"}}},
        {"open-menu",
         {{"TAVLEN_DEMO", "1"}},
         [](Store&, AppRoot& root) {
             auto* chip = visibleOne<ModelChip>(&root);
             ASSERT_TRUE(chip);
             clickCentre(&root, chip);
         }},
        {"library", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "library"}}},
        {"studio", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "studio"}}},
        {"studio-from-library",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "library"}},
         [](Store& store, AppRoot& root) {
             auto* page = visibleOne<LibraryPage>(&root);
             ASSERT_TRUE(page);
             clickCentre(&root, page->studioButton());
             ASSERT_TRUE(store.showStudio());
         }},
        {"chats-menu", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "menu"}}, [](Store&, AppRoot& root) { chatMenu(root); }},
        {"chat-rename",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "menu"}},
         [](Store&, AppRoot& root) { chatMenu(root, "Переименовать"); }},
    };
    return all;
}

// The least size a visible control may have at this window width, where the
// design fixes one: square buttons keep their side, chips their height, and
// the chips that may shorten keep at least their icon and caret.
std::optional<QSize> fixedSize(QWidget* w) {
    if (qobject_cast<ClipButton*>(w) || qobject_cast<SendButton*>(w) || qobject_cast<IconButton*>(w) ||
        qobject_cast<SheetCloseButton*>(w))
        return w->sizeHint();
    if (qobject_cast<ModeChip*>(w)) return w->sizeHint();
    if (qobject_cast<RepoChip*>(w) || qobject_cast<ModelChip*>(w))
        return QSize(w->minimumSizeHint().width(), w->sizeHint().height());
    if (qobject_cast<TopBar*>(w)) return QSize(0, TopBar::kHeight);
    return std::nullopt;
}

QString describe(QWidget* w) {
    QString s = w->metaObject()->className();
    if (!w->objectName().isEmpty()) s += "#" + w->objectName();
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        s += QString(" < ") + p->metaObject()->className();
    return s;
}

// Widgets that scroll their content may hold a child larger than
// themselves; that child is clipped by design.
bool scrolledContent(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return true;
    return false;
}

// The part of a widget that it draws, in its parent: a composer is larger
// than its box to leave its shadow room.
QRect drawn(QWidget* w) {
    if (auto* composer = qobject_cast<Composer*>(w)) return composer->frame().translated(w->pos());
    return w->geometry();
}

// Every fault in the widget tree as one line each.
QStringList faults(AppRoot& root) {
    QStringList out;
    const QRect window = root.rect();
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&root) || w->isWindow()) continue;
        if (const auto want = fixedSize(w)) {
            if (w->width() < want->width() || w->height() < want->height())
                out << QString("%1 is %2x%3, less than %4x%5")
                           .arg(describe(w))
                           .arg(w->width())
                           .arg(w->height())
                           .arg(want->width())
                           .arg(want->height());
        }
        // An empty widget (a spring at rest) draws nothing anywhere.
        if (w->width() <= 0 || w->height() <= 0 || scrolledContent(w)) continue;
        QWidget* parent = w->parentWidget();
        if (qobject_cast<QAbstractScrollArea*>(parent)) continue;
        if (!parent->rect().contains(drawn(w)))
            out << QString("%1 at %2,%3 %4x%5 reaches outside its parent (%6x%7)")
                       .arg(describe(w))
                       .arg(w->x())
                       .arg(w->y())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(parent->width())
                       .arg(parent->height());
        const QRect inWindow = drawn(w).translated(parent->mapTo(&root, QPoint()));
        if (!window.contains(inWindow) && !inWindow.intersected(window).isEmpty() && parent == &root)
            out << QString("%1 reaches outside the window").arg(describe(w));
    }
    return out;
}

}  // namespace

class WidthSweep : public ShellFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override {
        for (const Screen& s : screens())
            for (const auto& [name, value] : s.env) qunsetenv(name);
        ShellFixture::TearDown();
    }
};

TEST_P(WidthSweep, EveryScreenKeepsItsControlsAndItsBounds) {
    setTheme(GetParam());
    for (const Screen& screen : screens()) {
        for (const auto& [name, value] : screen.env) qputenv(name, value);
        for (int width : kWidths) {
            store = std::make_unique<Store>();
            QCoro::waitFor(store->start());
            AppRoot root(*store);
            root.resize(width, kHeight);
            root.show();
            settle();
            if (screen.then) screen.then(*store, root);
            settle();
            const QString where = QString("%1 at %2, %3").arg(screen.name).arg(width).arg(GetParam());
            for (const QString& f : faults(root)) ADD_FAILURE() << qPrintable(where) << ": " << qPrintable(f);
            if (width == 1180 || width == 768 || width == 640 || width == 900 || width == 400)
                root.grab().save(shotPath(QString("sweep-%1-%2-%3").arg(screen.name, GetParam()).arg(width)));
        }
        for (const auto& [name, value] : screen.env) qunsetenv(name);
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, WidthSweep, ::testing::Values("dark", "light"),
                         [](const auto& info) { return std::string(info.param); });
