// Every screen of the window at every width users meet and in both themes,
// opened afresh at each width (the side panel open, then collapsed where the
// window has one) and resized while it runs, narrower a step at a time or
// at once, then wide again, where each width
// shows what a fresh start there shows; checked on the widget tree: a
// control with a fixed size keeps it, no visible child reaches outside its
// parent or the window (inside a page that scrolls too: a page may be tall,
// never wider than its view), grids shown one under another stand in one
// set of columns; on what the painted widgets drew (the paint log): every
// text shown whole unless the design lets it be cut, inside its widget,
// under no control, over no other text and across no box, no figure wrapped
// apart from its words, no label without its value; every mark seen; no
// item left out; and a chart's tooltip goes when a scroll carries the chart
// from under the pointer. The extreme account (TAVLEN_EXTREME) brings the
// largest figures, the longest names and the missing fields before the same
// checks. A page joins the sweep by one line in `screens()`.
#include <QAbstractScrollArea>
#include <QBuffer>
#include <QImage>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <map>
#include <string_view>
#include <typeinfo>

#include "agent/repo_chip.h"
#include "chat/attachment_strip.h"
#include "chat/clip_button.h"
#include "chat/composer.h"
#include "chat/mode_chip.h"
#include "chat/model_chip.h"
#include "chat/send_button.h"
#include "chat/starter_cards.h"
#include "connect/connect_page.h"
#include "connect/connect_stepper.h"
#include "design/auto_grid.h"
#include "design/btn.h"
#include "design/capsule_button.h"
#include "design/icon_button.h"
#include "design/logos.h"
#include "design/menu_button.h"
#include "design/menu_row.h"
#include "design/paint_log.h"
#include "design/pill_row.h"
#include "overview/chart_tip.h"
#include "overview/heatmap.h"
#include "design/sheet_close_button.h"
#include "design/spinner.h"
#include "service/clock.h"
#include "extensions/card_shell.h"
#include "extensions/connector_sheet.h"
#include "extensions/connectors_grid.h"
#include "extensions/create_skill_banner.h"
#include "extensions/extensions_page.h"
#include "extensions/skill_editor.h"
#include "library/library_page.h"
#include "library/picture_grid.h"
#include "library/thumb_cache.h"
#include "shell/chats_list.h"
#include "shell/login_view.h"
#include "shell/shell_fixture.h"
#include "shell/side_panel.h"
#include "shell/top_bar.h"
#include "shell/top_up_sheet.h"
#include "window/app_root.h"
#include "support/real_input.h"
#include "window/app_shell.h"

using namespace tavlen;

namespace {

// The side panel is open at every width it fits (the screen "rail" shows it
// collapsed).
const int kWidths[] = {1180, 1150, 1100, 1024, 900, 830, 800, 780, 768, 767, 700, 640, 639, 600, 400};
// The widths whose pictures are kept to be looked at.
const int kShotWidths[] = {1180, 1150, 1100, 1024, 900, 768, 700, 640, 600, 400};
// The widths a fresh start is tried at in the sanitizer stage
// (TAVLEN_SWEEP=slice): one for each form the window takes (the widest,
// the charts' tooltips beside the open panel, the narrow window with no
// panel, the page below its narrow breakpoint, the narrowest), the panel
// collapsed at the first two. The resized window still goes through every
// width in both themes there, so every width's layout and painting runs
// under the sanitizers; what the other fresh starts add is the comparison
// of texts and boxes, which the first stage makes and which no sanitizer
// changes.
const int kSliceWidths[] = {1180, 1024, 767, 639, 400};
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

// A small picture, as a file would hold it.
QByteArray pngBytes() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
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

// Clicks `w` once it is scrolled into sight, as a user would.
void clickShown(AppRoot& root, QWidget* w) {
    ASSERT_TRUE(w);
    for (QWidget* a = w; a; a = a->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(a)) area->ensureWidgetVisible(w, 0, 0);
    QApplication::processEvents();
    clickCentre(&root, w);
}

// Clicks the visible button titled `title` (scrolled into sight first).
void clickButton(AppRoot& root, const char* title) {
    for (Btn* b : root.findChildren<Btn*>())
        if (b->isVisibleTo(&root) && b->title() == QString::fromUtf8(title)) return clickShown(root, b);
    ADD_FAILURE() << "no button " << title;
}

// Opens the connector card `id` of the extensions page (its sheet).
void openConnector(AppRoot& root, const char* id) {
    auto* page = visibleOne<ExtensionsPage>(&root);
    ASSERT_TRUE(page && page->connectors());
    clickShown(root, page->connectors()->card(QString::fromUtf8(id)));
    ASSERT_TRUE(visibleOne<ConnectorSheet>(&root));
}

// Right-clicks the first chat of the visible chats list (the side panel's,
// or the menu sheet's in a narrow window) through the window, and picks the
// menu row titled `title` when one is given.
void chatMenu(AppRoot& root, const char* title = nullptr) {
    auto* list = visibleOne<ChatsList>(&root);
    ASSERT_TRUE(list);
    QWindow* window = root.windowHandle();
    ASSERT_TRUE(window);
    // In the narrow sheet the chats start below its tall navigation rows.
    RealInput::scrollTo(list, list->rowRect(0).toAlignedRect());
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
        // The sign over the window while its account changes, and the same
        // when the next account could not be read.
        {"key-switching", {{"TAVLEN_DEMO", "1"}},
         [](Store& store, AppRoot&) { store.beginChange(Store::Leaving::switchKey); }},
        {"signing-out", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "settings"}},
         [](Store& store, AppRoot&) { store.beginChange(Store::Leaving::signOut); }},
        {"key-switch-failed", {{"TAVLEN_DEMO", "1"}},
         [](Store& store, AppRoot&) {
             const quint64 change = store.beginChange(Store::Leaving::switchKey);
             // The next account is read from the service double, which knows none.
             qunsetenv("TAVLEN_DEMO");
             QCoro::waitFor(store.startNext(change));
             ASSERT_TRUE(store.changeFailure());
         }},
        // The collapse is kept for this screen alone: the screens after it
        // start with the sidebar open.
        {"rail",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "rail"}},
         [](Store&, AppRoot&) { Paths::prefs().remove("sidebarOpen"); }},
        {"settings", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "settings"}}},
        {"settings-providers", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "settings"}, {"TAVLEN_SUB", "providers"}}},
        {"settings-security", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "settings"}, {"TAVLEN_SUB", "security"}}},
        {"settings-security-confirm",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "settings"}, {"TAVLEN_SUB", "security"}},
         [](Store&, AppRoot& root) { clickButton(root, "Выйти на других устройствах"); }},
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
        {"overview", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "overview"}}},
        {"history", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "history"}}},
        {"models", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "models"}}},
        {"merge", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "merge"}}},
        {"faq", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "faq"}}},
        {"connect", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "connect"}}},
        {"connect-setup", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "connect"}, {"TAVLEN_SUB", "setup"}}},
        {"connect-check",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "connect"}},
         [](Store&, AppRoot& root) {
             auto* page = visibleOne<ConnectPage>(&root);
             ASSERT_TRUE(page);
             clickCentre(&root, page->stepper()->item(ConnectStep::check));
         }},
        {"extensions-plugins", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "extensions"}, {"TAVLEN_SUB", "plugins"}}},
        {"connect-model",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "connect"}},
         [](Store&, AppRoot& root) {
             auto* page = visibleOne<ConnectPage>(&root);
             ASSERT_TRUE(page);
             clickCentre(&root, page->stepper()->item(ConnectStep::model));
         }},
        {"connector-sheet",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "extensions"}, {"TAVLEN_SUB", "connectors"}},
         [](Store&, AppRoot& root) { openConnector(root, "notion"); }},
        {"connector-custom",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "extensions"}, {"TAVLEN_SUB", "connectors"}},
         [](Store&, AppRoot& root) { openConnector(root, "+mcp"); }},
        {"skill-editor",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "extensions"}},
         [](Store&, AppRoot& root) {
             auto* page = visibleOne<ExtensionsPage>(&root);
             ASSERT_TRUE(page && page->banner());
             clickShown(root, page->banner()->createButton());
             ASSERT_TRUE(visibleOne<SkillEditor>(&root));
         }},
        {"help-empty", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_TAB", "help"}}},
        {"attachments",
         {{"TAVLEN_DEMO", "1"}},
         [](Store& store, AppRoot&) {
             store.attach(QList<QPair<QString, QByteArray>>{
                 {QStringLiteral("notes.txt"), QByteArray("Заметки к встрече\n")},
                 {QStringLiteral("отчёт за третий квартал (черновик).md"), QByteArray("# Отчёт\n")},
                 {QStringLiteral("dot.png"), pngBytes()}});
             ASSERT_TRUE(waitUntil([&] { return store.attachments().size() == 3; }));
         }},
        // Every card with nothing in it: no top-ups, keys, sessions or memory.
        {"settings-empty", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_EMPTY", "1"}, {"TAVLEN_TAB", "settings"}}},
        {"settings-security-empty",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_EMPTY", "1"}, {"TAVLEN_TAB", "settings"}, {"TAVLEN_SUB", "security"}}},
        {"settings-data-empty",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_EMPTY", "1"}, {"TAVLEN_TAB", "settings"}, {"TAVLEN_SUB", "data"}}},
        // The extreme account: figures near the top of what is shown, very
        // long names and titles, the optional fields left out.
        {"chat-extreme", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_EXTREME", "1"}}},
        {"overview-extreme", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_EXTREME", "1"}, {"TAVLEN_TAB", "overview"}}},
        {"history-extreme", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_EXTREME", "1"}, {"TAVLEN_TAB", "history"}}},
        {"settings-extreme", {{"TAVLEN_DEMO", "1"}, {"TAVLEN_EXTREME", "1"}, {"TAVLEN_TAB", "settings"}}},
        {"settings-providers-extreme",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_EXTREME", "1"}, {"TAVLEN_TAB", "settings"}, {"TAVLEN_SUB", "providers"}}},
        {"settings-security-extreme",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_EXTREME", "1"}, {"TAVLEN_TAB", "settings"}, {"TAVLEN_SUB", "security"}}},
        {"settings-data-extreme",
         {{"TAVLEN_DEMO", "1"}, {"TAVLEN_EXTREME", "1"}, {"TAVLEN_TAB", "settings"}, {"TAVLEN_SUB", "data"}}},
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
    if (qobject_cast<OutlineButton*>(w)) return QSize(0, int(OutlineButton::kHeight));
    return std::nullopt;
}

QString describe(QWidget* w) {
    QString s = w->metaObject()->className();
    if (!w->objectName().isEmpty()) s += "#" + w->objectName();
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        s += QString(" < ") + p->metaObject()->className();
    return s;
}

// The view whose content `w` is (its parent is the view's viewport), or null.
QAbstractScrollArea* viewOf(QWidget* w) {
    QWidget* parent = w->parentWidget();
    auto* area = parent ? qobject_cast<QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent ? area : nullptr;
}

// The rows the design lets scroll sideways with no bar, so that what lies
// past their edge is reached by scrolling: a page's row of pills in a narrow
// window, the draft's row of attachments, and the activity grid of a card
// narrower than the grid's least width. (Code and diffs scroll inside
// one painted widget and note their lines as scrolling.) Every other view
// that hides part of its content sideways hides it from the user.
bool scrollsSideways(QWidget* row) {
    if (auto* pills = dynamic_cast<PillRow*>(row)) return pills->scrolls();
    if (auto* area = qobject_cast<QScrollArea*>(row); area && dynamic_cast<HeatGrid*>(area->widget())) return true;
    return row && dynamic_cast<AttachmentStrip*>(row->parentWidget());
}

// The innermost viewport `w` lies in that scrolls up and down, or null: the
// texts of one scrolled content are compared with each other, not with what
// floats over the view. A view that only scrolls sideways (a code block's
// lines) stands in its page like any other text: what it shows of its
// lines must keep off the page's other texts.
QWidget* scrollPlace(QWidget* w) {
    for (QWidget* a = w; a; a = a->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(a->parentWidget());
            area && area->viewport() == a &&
            (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || area->verticalScrollBar()->maximum() > 0))
            return a;
    return nullptr;
}

// The part of a widget that it draws, in its parent: a composer and the
// starter cards are larger than their box to leave their shadows room.
QRect drawn(QWidget* w) {
    if (auto* composer = qobject_cast<Composer*>(w)) return composer->frame().translated(w->pos());
    if (auto* cards = qobject_cast<StarterCards*>(w)) return cards->panel().translated(w->pos());
    return w->geometry();
}

bool within(const QWidget* w, const QWidget* ancestor) {
    for (const QWidget* a = w; a; a = a->parentWidget())
        if (a == ancestor) return true;
    return false;
}

// The part of `r` (in `w`) that can be brought into sight, in `root`'s
// coordinates: cut by every ancestor's rectangle up to the first viewport,
// whose content the user scrolls into sight.
QRectF seenIn(QWidget* w, QWidget* root, QRectF r) {
    bool clip = true;
    for (QWidget* cur = w; cur != root; cur = cur->parentWidget()) {
        QWidget* parent = cur->parentWidget();
        if (!parent) return {};
        r.translate(cur->pos());
        auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
        if (area && area->viewport() == parent) clip = false;
        if (clip) r &= QRectF(parent->rect());
    }
    return r;
}

// Whether `upper` is drawn over `lower`: a child over its parent, a later
// sibling over an earlier one.
bool drawnOver(QWidget* upper, QWidget* lower) {
    if (within(upper, lower)) return true;
    for (QWidget* a = upper; a; a = a->parentWidget()) {
        QWidget* parent = a->parentWidget();
        if (!parent || !within(lower, parent)) continue;
        QWidget* b = lower;
        while (b->parentWidget() != parent) b = b->parentWidget();
        const QObjectList& kids = parent->children();
        return kids.indexOf(a) > kids.indexOf(b);
    }
    return false;
}

bool isControl(QWidget* w) {
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QAbstractSlider*>(w) || qobject_cast<QComboBox*>(w);
}

// The window's layer a widget belongs to: the page column, the side panel,
// a sheet, the notices, the menus. A control of another layer lies over a
// text by design (an open menu over the page).
QWidget* layerOf(QWidget* w, QWidget* root) {
    for (QWidget* a = w; a && a != root; a = a->parentWidget())
        if (qobject_cast<AppShell*>(a->parentWidget())) return a;
    return root;
}

// A text in a view that scrolls up and down passes under what floats over
// that view (the composer, the jump button); only a control inside the
// same scrolled content must keep off it.
bool passesUnder(QWidget* text, QWidget* control) {
    for (QWidget* a = text; a; a = a->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(a->parentWidget());
        if (area && area->viewport() == a && area->verticalScrollBar()->maximum() > 0) return !within(control, a);
    }
    return false;
}

QString quoted(const QString& s) {
    return "«" + s + "»";
}

// Whether two rectangles share more than a sliver: the line boxes of two
// texts set one under the other may touch by a pixel or two.
bool overlaps(const QRectF& a, const QRectF& b) {
    const QRectF both = a & b;
    return both.width() > 2 && both.height() > std::max<qreal>(2, std::min(a.height(), b.height()) / 4);
}

bool inside(const QRectF& inner, const QRectF& outer) {
    return outer.adjusted(-1, -1, 1, 1).contains(inner);
}

// The parts of a text that a window joins with dots ("203.0.113.9 · 2 ч
// назад · вход 12 дек.").
QStringList piecesOf(const QString& text) {
    QStringList out;
    for (const QString& piece : text.split(QString::fromUtf8("·"))) out << piece.trimmed();
    return out;
}

// A line of a wrapped text that is one figure and no word (no space to
// break at inside it; a figure may end in the letter of its scale, "1.3M",
// or a sign, "90%"), where the text has words and the line is neither a
// paragraph nor a part between dots of its own: the wrap tore a number
// from the words it belongs with ("инструментов:" over "2").
std::optional<QString> tornFigure(const PaintLog::Text& t) {
    if (t.lines.size() < 2) return std::nullopt;
    auto hasLetter = [](const QString& s) { return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); }); };
    if (!hasLetter(t.text)) return std::nullopt;
    static const QRegularExpression scaled(
        QStringLiteral("^[^\\p{L}\\p{N}]*\\p{N}[\\p{N}.,]*[KMB]?[^\\p{L}\\p{N}\\s]*$"));
    QStringList paragraphs;
    for (const QString& p : t.text.split(QLatin1Char('\n'))) paragraphs << p.trimmed();
    for (const QString& line : t.lines) {
        const bool digit = std::any_of(line.begin(), line.end(), [](QChar c) { return c.isDigit(); });
        const bool figure = (digit && !hasLetter(line) && !line.contains(QLatin1Char(' '))) ||
                            scaled.match(line).hasMatch();
        if (figure && !paragraphs.contains(line) && !piecesOf(t.text).contains(line)) return line;
    }
    return std::nullopt;
}

// A widget the user can see something of.
bool seenWidget(QWidget* w, AppRoot& root) {
    return w && within(w, &root) && w->isVisibleTo(&root) && !seenIn(w, &root, QRectF(w->rect())).isEmpty();
}

// One text or box the window shows, placed relative to the page that holds
// it (the content of the outermost view it scrolls in, else the window), so
// that two windows at one width compare whatever the page's scroll; a view
// inside the page (a list that scrolls itself) stands where it stands.
struct Shown {
    QString what;
    QRectF at;
    QString text;   // a text's whole text; empty for a box
    QString layer;  // the kind of the window's layer it lies in
    QPointer<QWidget> widget;  // what painted it, while the window lives
};

QRectF onPage(QWidget* w, AppRoot& root, const QRectF& r) {
    QWidget* page = &root;
    QWidget* inner = w;
    for (QWidget* a = w; a && a != &root; inner = a, a = a->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(a->parentWidget()); area && area->viewport() == a)
            page = a == w ? a : inner;
    return r.translated(w->mapTo(page, QPoint()));
}

// What `mine` shows that `theirs` does not, one line each: a text or box
// of another widget kind, or another height, or more than a pixel and a
// half higher or lower, or further aside than a few pixels. The clock goes
// on between two windows, so a text is known by its words with any figures
// in it, and a column that holds a time may shift its neighbours aside a
// little (or cut them a little sooner). An overlay open in one window alone
// (a menu the start opened, which a resize across a layout's width closes)
// is not compared.
QStringList unmatched(const QList<Shown>& mine, QList<Shown> theirs, int most = 8) {
    QSet<QString> layers;
    for (const Shown& o : theirs) layers << o.layer;
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    auto kind = [](const Shown& s) {
        QString text = s.text;
        return s.what.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + text.replace(digit, QStringLiteral("0"));
    };
    constexpr qreal kAside = 8;
    QStringList out;
    for (const Shown& s : mine) {
        if (!layers.contains(s.layer)) continue;
        const QString k = kind(s);
        const auto same = std::find_if(theirs.begin(), theirs.end(), [&](const Shown& o) {
            return kind(o) == k && std::abs(o.at.left() - s.at.left()) <= kAside &&
                   std::abs(o.at.top() - s.at.top()) <= 1.5 && std::abs(o.at.bottom() - s.at.bottom()) <= 1.5 &&
                   (!s.text.isEmpty() || std::abs(o.at.right() - s.at.right()) <= kAside);
        });
        if (same != theirs.end()) {
            theirs.erase(same);
            continue;
        }
        if (out.size() < most)
            out << QString("%1 at %2,%3 %4x%5")
                       .arg(s.what)
                       .arg(s.at.x(), 0, 'f', 1)
                       .arg(s.at.y(), 0, 'f', 1)
                       .arg(s.at.width(), 0, 'f', 1)
                       .arg(s.at.height(), 0, 'f', 1);
    }
    return out;
}

bool hasDigit(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

// The words a window puts before a figure or a time: of every piece of
// every text it shows, the words before the first word with a digit
// ("вход" of "вход 12 дек.").
QSet<QString> labelsIn(const QList<Shown>& shown) {
    QSet<QString> out;
    for (const Shown& s : shown)
        for (const QString& piece : piecesOf(s.text)) {
            // A no-break space joins words as a plain one does.
            const QStringList words = piece.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (qsizetype k = 1; k < words.size(); ++k)
                if (hasDigit(words[k])) {
                    const QString label = words.mid(0, k).join(QLatin1Char(' '));
                    if (!hasDigit(label)) out << label;
                    break;
                }
        }
    return out;
}

// A text with a piece that is only the words `labels` put before a value:
// the value missing, the label says nothing.
QStringList danglingFaults(const QList<Shown>& shown, const QSet<QString>& labels) {
    QStringList out;
    for (const Shown& s : shown) {
        for (const QString& piece : piecesOf(s.text))
            if (labels.contains(piece.simplified()))
                out << QString("%1 shows %2 with no value").arg(s.what, quoted(piece));
    }
    out.removeDuplicates();
    return out;
}

// The texts other than `label` that the widget holding `label`'s widget
// shows: what stands beside a label in its fact.
QList<const Shown*> besides(const QList<Shown>& shown, const Shown& label) {
    QList<const Shown*> out;
    QWidget* holder = label.widget ? label.widget->parentWidget() : nullptr;
    if (!holder) return out;
    for (const Shown& s : shown)
        if (&s != &label && !s.text.isEmpty() && s.widget && holder->isAncestorOf(s.widget)) out << &s;
    return out;
}

// The labels of the facts a window shows as two texts, a label over or
// before its value: a text without a figure whose holder shows one other
// text, and that one has a figure ("Аккаунт создан" over its date).
QSet<QString> factLabelsIn(const QList<Shown>& shown) {
    QSet<QString> out;
    for (const Shown& s : shown) {
        if (s.text.isEmpty() || hasDigit(s.text)) continue;
        const QList<const Shown*> others = besides(shown, s);
        if (others.size() == 1 && hasDigit(others.first()->text)) out << s.text;
    }
    return out;
}

// A fact's label whose holder shows no value beside it, or only a mark that
// stands in for one ("…", "—"): the label says nothing.
QStringList bareFactFaults(const QList<Shown>& shown, const QSet<QString>& labels) {
    QStringList out;
    for (const Shown& s : shown) {
        if (!labels.contains(s.text)) continue;
        const QList<const Shown*> others = besides(shown, s);
        const bool value = std::any_of(others.begin(), others.end(), [](const Shown* o) {
            return std::any_of(o->text.begin(), o->text.end(), [](QChar c) { return c.isLetterOrNumber(); });
        });
        if (!value) out << QString("%1 shows the fact %2 with no value").arg(s.what, quoted(s.text));
    }
    out.removeDuplicates();
    return out;
}

// What the painted widgets drew while the window was grabbed, as faults:
// a text cut where the design wants it whole, a text drawn past its
// widget's side, a text under a control, over another text or across a box
// it does not belong in, a mark that cannot be seen, an item left out.
// What was seen goes to `shown` when given.
QStringList paintFaults(AppRoot& root, QList<Shown>* shown = nullptr) {
    QStringList out;
    QList<QWidget*> controls;
    for (QWidget* w : root.findChildren<QWidget*>())
        if (w->isVisibleTo(&root) && isControl(w)) controls << w;
    // A widget painted twice (the page, then its part below the fold) notes
    // its texts twice.
    QList<PaintLog::Text> texts;
    for (const PaintLog::Text& t : PaintLog::takeTexts()) {
        if (!seenWidget(t.widget, root)) continue;
        const bool again = std::any_of(texts.begin(), texts.end(), [&](const PaintLog::Text& o) {
            return o.widget == t.widget && o.ink == t.ink && o.text == t.text;
        });
        if (!again) texts << t;
    }
    struct Placed {
        const PaintLog::Text* text;
        QRectF seen;
        QWidget* place;
        QWidget* layer;
    };
    QList<Placed> placed;
    for (const PaintLog::Text& t : texts) {
        QWidget* w = t.widget;
        if (t.cut && t.fit == TextFit::whole)
            out << QString("%1 in %2 is cut to %3 in a box of %4x%5")
                       .arg(quoted(t.text), describe(w), quoted(t.shown))
                       .arg(t.box.width())
                       .arg(t.box.height());
        if (t.fit != TextFit::scrolls && (t.ink.left() < -1 || t.ink.right() > w->width() + 1))
            out << QString("%1 is drawn from x %2 to %3, past the side of %4 (%5 wide)")
                       .arg(quoted(t.shown))
                       .arg(t.ink.left())
                       .arg(t.ink.right())
                       .arg(describe(w))
                       .arg(w->width());
        if (const auto torn = tornFigure(t))
            out << QString("%1 in %2 wraps %3 onto a line of its own").arg(quoted(t.text), describe(w), quoted(*torn));
        const QRectF seen = seenIn(w, &root, t.ink);
        if (seen.isEmpty()) continue;
        if (shown)
            shown->append({QString("%1 %2").arg(w->metaObject()->className(), quoted(t.shown)),
                           onPage(w, root, t.ink), t.text, typeid(*layerOf(w, &root)).name(), w});
        placed.append({&t, seen, scrollPlace(w), layerOf(w, &root)});
        for (QWidget* c : controls) {
            if (within(w, c) || !drawnOver(c, w) || layerOf(c, &root) != layerOf(w, &root) || passesUnder(w, c))
                continue;
            const QRectF under = seen & seenIn(c, &root, QRectF(c->rect()));
            if (under.width() > 2 && under.height() > 2)
                out << QString("%1 in %2 lies under %3").arg(quoted(t.shown), describe(w), describe(c));
        }
    }
    // A text over another text: both are drawn, neither can be read.
    for (qsizetype i = 0; i < placed.size(); ++i)
        for (qsizetype j = i + 1; j < placed.size(); ++j) {
            const Placed& a = placed[i];
            const Placed& b = placed[j];
            if (a.place != b.place || a.layer != b.layer || !overlaps(a.seen, b.seen)) continue;
            out << QString("%1 in %2 is drawn over %3 in %4")
                       .arg(quoted(b.text->shown), describe(b.text->widget), quoted(a.text->shown),
                            describe(a.text->widget));
        }
    // A text across a box (a cell, a card, a field): it belongs inside the
    // box whose widget holds it, and off every other.
    QList<PaintLog::Box> boxes;
    for (const PaintLog::Box& b : PaintLog::takeBoxes())
        if (seenWidget(b.widget, root) &&
            !std::any_of(boxes.begin(), boxes.end(),
                         [&](const PaintLog::Box& o) { return o.widget == b.widget && o.rect == b.rect; }))
            boxes << b;
    for (const PaintLog::Box& b : boxes) {
        QWidget* bw = b.widget;
        const QRectF seen = seenIn(bw, &root, b.rect);
        if (seen.isEmpty()) continue;
        if (shown)
            shown->append({QString("%1 box").arg(bw->metaObject()->className()), onPage(bw, root, b.rect), QString(),
                           typeid(*layerOf(bw, &root)).name(), bw});
        QWidget* place = scrollPlace(bw);
        QWidget* layer = layerOf(bw, &root);
        for (const Placed& t : placed) {
            if (t.place != place || t.layer != layer || !overlaps(t.seen, seen)) continue;
            if (within(t.text->widget, bw) && inside(t.seen, seen)) continue;
            out << QString("%1 in %2 crosses the box %3,%4 %5x%6 of %7")
                       .arg(quoted(t.text->shown), describe(t.text->widget))
                       .arg(b.rect.x())
                       .arg(b.rect.y())
                       .arg(b.rect.width())
                       .arg(b.rect.height())
                       .arg(describe(bw));
        }
    }
    for (const PaintLog::Drop& d : PaintLog::takeDrops()) {
        if (!seenWidget(d.widget, root)) continue;
        out << QString("%1 is left out of %2 for want of room").arg(quoted(d.item), describe(d.widget));
    }
    for (const PaintLog::Mark& m : PaintLog::takeMarks()) {
        QWidget* w = m.widget;
        if (!w || !within(w, &root) || !w->isVisibleTo(&root) || seenIn(w, &root, m.rect).isEmpty()) continue;
        out << QString("the mark %1 in %2 %3").arg(quoted(m.id), describe(w), m.fault);
    }
    out.removeDuplicates();
    return out;
}

// How far the window's edge moves between two frames of a drag.
constexpr int kDragStep = 20;

// The width at which the charts' tooltips are tried.
constexpr int kTipWidth = 1024;

// Hovers each widget of a scrolled page that follows the pointer, and where
// that shows a tooltip, turns the wheel over it as a user scrolls on: a
// tooltip still showing once the scroll carried its widget from under the
// pointer tells of what is no longer there.
QStringList tipFaults(AppRoot& root) {
    QStringList out;
    QWindow* window = root.windowHandle();
    if (!window) return out;
    for (QScrollArea* area : root.findChildren<QScrollArea*>()) {
        if (!area->isVisibleTo(&root) || !area->widget() || area->verticalScrollBar()->maximum() == 0) continue;
        for (QWidget* w : area->widget()->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&root) || !w->hasMouseTracking() || isControl(w)) continue;
            area->ensureWidgetVisible(w, 0, 0);
            QApplication::processEvents();
            const QPoint at = w->mapTo(&root, w->rect().center());
            if (root.childAt(at) != w) continue;
            QTest::mouseMove(window, at);
            QApplication::processEvents();
            TipLayer* tips = TipLayer::of(w);
            if (!tips || !tips->showing()) continue;
            QScrollBar* bar = area->verticalScrollBar();
            const int before = bar->value();
            const int notches = before < bar->maximum() ? -6 : 6;
            // As the window delivers a wheel: to the widget under the
            // pointer, then up to the first that takes it.
            for (QWidget* to = w; to; to = to->isWindow() ? nullptr : to->parentWidget()) {
                QWheelEvent wheel(QPointF(to->mapFrom(&root, at)), QPointF(root.mapToGlobal(at)), QPoint(),
                                  QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                wheel.ignore();
                QApplication::sendEvent(to, &wheel);
                if (wheel.isAccepted()) break;
            }
            if (!QTest::qWaitFor([&] { return bar->value() != before; }, 10000)) continue;
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            const bool away = !QRect(w->mapTo(&root, QPoint()), w->size()).contains(at);
            if (bar->value() != before && away && tips->showing())
                out << QString("the tooltip of %1 stays after a scroll carried it from under the pointer")
                           .arg(describe(w));
        }
    }
    QTest::mouseMove(window, QPoint(0, 0));
    return out;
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
        if (w->width() <= 0 || w->height() <= 0) continue;
        QWidget* parent = w->parentWidget();
        if (qobject_cast<QAbstractScrollArea*>(parent)) continue;
        // A view's content may be taller than the view and is scrolled into
        // sight; wider, its right part is out of reach unless the view shows
        // a bar to scroll it sideways.
        if (QAbstractScrollArea* area = viewOf(w)) {
            if (w->width() > parent->width() + 1 && !area->horizontalScrollBar()->isVisibleTo(&root) &&
                !scrollsSideways(area))
                out << QString("%1 is %2 wide in a view of %3 that shows no way sideways")
                           .arg(describe(w))
                           .arg(w->width())
                           .arg(parent->width());
            continue;
        }
        if (!parent->rect().contains(drawn(w)) && !scrollsSideways(parent))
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
    // Grids shown one under another (the groups of one list) stand in one
    // set of columns: their cells of one kind that fill a column are as wide
    // as each other, but for the pixel a column's edges round to.
    QHash<QPair<QWidget*, int>, QList<AutoGrid*>> grids;
    // By dynamic_cast: the grid declares no meta-object of its own.
    for (QWidget* w : root.findChildren<QWidget*>())
        if (auto* g = dynamic_cast<AutoGrid*>(w); g && g->isVisibleTo(&root))
            grids[{g->parentWidget(), g->maxColumns()}] << g;
    for (const QList<AutoGrid*>& siblings : grids) {
        if (siblings.size() < 2) continue;
        QHash<QString, QList<QWidget*>> cells;
        for (AutoGrid* g : siblings)
            for (QWidget* cell : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (cell->isVisibleTo(&root) && (cell->sizePolicy().expandingDirections() & Qt::Horizontal))
                    cells[QString::fromLatin1(typeid(*cell).name())] << cell;
        for (const QList<QWidget*>& kind : cells) {
            const auto [narrow, wide] = std::minmax_element(kind.begin(), kind.end(), [](QWidget* a, QWidget* b) {
                return a->width() < b->width();
            });
            if ((*wide)->width() - (*narrow)->width() > 1)
                out << QString("%1 is %2 wide and %3 is %4: grids shown one under another stand in other columns")
                           .arg(describe(*narrow))
                           .arg((*narrow)->width())
                           .arg(describe(*wide))
                           .arg((*wide)->width());
        }
    }
    return out;
}

// The texts the refused key shows, and the port nothing listens on.
const char* const kShortKey = "tv_short";
const QUrl kClosedPort(QStringLiteral("http://127.0.0.1:1"));

// Types `text` into the focused field through the window, key by key.
void typeIn(AppRoot& root, const QString& text) {
    for (QChar c : text) {
        QTest::keyClick(root.windowHandle(), c.toLatin1());
        QApplication::processEvents();
    }
}

// The sign-in form turned to the key and given the short key, which the
// store refuses before any request.
void refuseShortKey(AppRoot& root, Store& store) {
    auto* login = qobject_cast<LoginView*>(root.content());
    ASSERT_TRUE(login);
    clickCentre(&root, login->toggleButton());
    ASSERT_TRUE(login->withKey());
    typeIn(root, QString::fromLatin1(kShortKey));
    QTest::keyClick(root.windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !store.signingIn() && store.error(); }));
}

}  // namespace

using SweepCase = std::tuple<const char*, std::string>;

class Sweep : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        PaintLog::setOn(true);
        // A fresh start and the dragged window are a minute apart: their
        // times ("вход 14 дек., 00:19") must not differ, or a line that
        // just fits wraps in one of them.
        Clock::hold(QDateTime(QDate(2026, 12, 14), QTime(20, 48), Qt::LocalTime));
    }
    void TearDown() override {
        Clock::hold(std::nullopt);
        PaintLog::setOn(false);
        for (const Screen& s : screens())
            for (const auto& [name, value] : s.env) qunsetenv(name);
        ShellFixture::TearDown();
    }

    const Screen& screen(const char* theme, const std::string& name) {
        setTheme(theme);
        const Screen* found = nullptr;
        for (const Screen& s : screens())
            if (name == s.name) found = &s;
        EXPECT_TRUE(found) << name;
        for (const auto& [var, value] : found->env) qputenv(var, value);
        return *found;
    }

public:
    // A fresh store, started, and its window shown at `width`.
    std::unique_ptr<AppRoot> startStore(int width) {
        store = std::make_unique<Store>();
        QCoro::waitFor(store->start());
        auto root = std::make_unique<AppRoot>(*store);
        root->resize(width, kHeight);
        root->show();
        loaded(*root);
        return root;
    }

    // A window over a store whose service cannot be reached: started while
    // the window shows (`whileShown`), or before the window is made.
    std::unique_ptr<AppRoot> startOffline(int width, bool whileShown) {
        qunsetenv("TAVLEN_DEMO");
        API::resetSharedForTests(kClosedPort);
        store = std::make_unique<Store>();
        if (!whileShown) QCoro::waitFor(store->start());
        auto root = std::make_unique<AppRoot>(*store);
        root->resize(width, kHeight);
        root->show();
        if (whileShown) QCoro::waitFor(store->start());
        EXPECT_TRUE(store->error());
        loaded(*root);
        return root;
    }

    using ShellFixture::loaded;
    using ShellFixture::settleUntil;
    using ShellFixture::store;

protected:
    // A fresh store and window at `width`, with the screen's steps taken.
    std::unique_ptr<AppRoot> start(const Screen& screen, int width) {
        auto root = std::make_unique<AppRoot>(*store);
        root->resize(width, kHeight);
        root->show();
        loaded(*root);
        if (screen.then) screen.then(*store, *root);
        loaded(*root);
        return root;
    }

    // Checks the window as it stands; keeps its picture under `shot` when
    // given; returns what it shows.
    QList<Shown> check(AppRoot& root, const QString& where, const QString& shot = {}) {
        for (const QString& f : faults(root)) ADD_FAILURE() << qPrintable(where) << ": " << qPrintable(f);
        PaintLog::takeTexts();
        PaintLog::takeMarks();
        PaintLog::takeBoxes();
        PaintLog::takeDrops();
        const QPixmap picture = root.grab();
        // The parts of the pages that lie below the fold are drawn too.
        for (QScrollArea* area : root.findChildren<QScrollArea*>())
            if (area->isVisibleTo(&root) && area->widget() && area->widget()->isVisibleTo(&root))
                area->widget()->grab();
        QList<Shown> shown;
        for (const QString& f : paintFaults(root, &shown))
            ADD_FAILURE() << qPrintable(where) << ": " << qPrintable(f);
        if (!shot.isEmpty()) picture.save(shotPath(shot));
        return shown;
    }
};

class WidthSweep : public Sweep, public ::testing::WithParamInterface<SweepCase> {};

// Opened afresh at each width, as a user who starts the program there;
// then started at the widest, brought through the widths and made wide
// again, where each width shows what the fresh start there showed: a
// layout keeps nothing of an earlier width.
TEST_P(WidthSweep, EveryScreenKeepsItsControlsAndItsBounds) {
    const char* theme = std::get<0>(GetParam());
    const Screen& s = screen(theme, std::get<1>(GetParam()));
    // An account with fields left out shows no label whose value is missing:
    // the labels are learnt from the same screen with every field given.
    QSet<QString> labels, factLabels;
    const QString name = QString::fromUtf8(s.name);
    if (name.endsWith("-extreme")) {
        const Screen& full = screen(theme, name.chopped(8).toStdString());
        qunsetenv("TAVLEN_EXTREME");
        store = std::make_unique<Store>();
        QCoro::waitFor(store->start());
        auto root = start(full, kTipWidth);
        const QList<Shown> all = check(*root, QString("%1 at %2, %3").arg(full.name).arg(kTipWidth).arg(theme));
        labels = labelsIn(all);
        factLabels = factLabelsIn(all);
        // The history's figures stand under column headings, after no label.
        if (name != "history-extreme") EXPECT_FALSE(labels.isEmpty());
        screen(theme, s.name);
    }
    std::map<int, QList<Shown>> fresh;
    const bool slice = qgetenv("TAVLEN_SWEEP") == "slice";
    for (int width : kWidths) {
        if (slice && std::find(std::begin(kSliceWidths), std::end(kSliceWidths), width) == std::end(kSliceWidths))
            continue;
        store = std::make_unique<Store>();
        QCoro::waitFor(store->start());
        auto root = start(s, width);
        const bool keep = std::find(std::begin(kShotWidths), std::end(kShotWidths), width) != std::end(kShotWidths);
        const QString where = QString("%1 at %2, %3").arg(s.name).arg(width).arg(theme);
        fresh[width] = check(*root, where, keep ? QString("sweep-%1-%2-%3").arg(s.name, theme).arg(width) : QString());
        for (const QString& f : danglingFaults(fresh[width], labels) + bareFactFaults(fresh[width], factLabels))
            ADD_FAILURE() << qPrintable(where) << ": " << qPrintable(f);
        if (width == kTipWidth)
            for (const QString& f : tipFaults(*root)) ADD_FAILURE() << qPrintable(where) << ": " << qPrintable(f);
        // The side panel collapsed over the screen as it stands, as the
        // window's menu collapses it, wherever the window has a panel; the
        // room it gives back goes to the page, leaving no band.
        if (keep && width >= AppShell::kNarrow && store->sidebarOpen() && visibleOne<SidePanel>(root.get())) {
            store->setSidebarOpen(false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            loaded(*root);
            auto* panel = visibleOne<SidePanel>(root.get());
            ASSERT_TRUE(panel);
            EXPECT_EQ(panel->width(), int(SidePanel::kRail)) << s.name << " at " << width;
            check(*root, QString("%1 at %2, %3, panel collapsed").arg(s.name).arg(width).arg(theme),
                  QString("sweep-%1-%2-%3-rail").arg(s.name, theme).arg(width));
            Paths::prefs().remove("sidebarOpen");
        }
    }
    // Then the running window is brought through the widths: dragged as a
    // user drags its edge, a step at a time (in the dark theme), or moved
    // there in one step each, as a window manager's tiling does (in the
    // light one: the themes share their layout, so each way is tried once);
    // and last made wide again at once, as a maximize does.
    const bool drag = std::string_view(theme) == "dark";
    std::vector<int> widths(std::begin(kWidths), std::end(kWidths));
    widths.push_back(kWidths[0]);
    store = std::make_unique<Store>();
    QCoro::waitFor(store->start());
    auto root = start(s, kWidths[0]);
    for (size_t i = 0; i < widths.size(); ++i) {
        const int width = widths[i];
        for (int w = root->width() - kDragStep; drag && w > width; w -= kDragStep) {
            root->resize(w, kHeight);
            settle();
        }
        root->resize(width, kHeight);
        loaded(*root);
        const QString where = QString("%1 %2 %3, %4")
                                  .arg(s.name, i + 1 < widths.size() ? "resized to" : "made wide again to")
                                  .arg(width)
                                  .arg(theme);
        const QList<Shown> live = check(*root, where);
        // What a screen's steps opened (a menu, a sheet) may close when the
        // window crosses a width where the layout changes.
        if (s.then || !fresh.count(width)) continue;
        const QStringList kept = unmatched(live, fresh[width]), lost = unmatched(fresh[width], live);
        if (!kept.isEmpty() || !lost.isEmpty())
            ADD_FAILURE() << qPrintable(where) << ": not as a fresh start there; only resized:\n  "
                          << qPrintable(kept.join("\n  ")) << "\nonly fresh:\n  " << qPrintable(lost.join("\n  "));
    }
}

namespace {

// What a window reached by a change of state lays out, compared with a
// fresh start in that state: a banner set, a list emptied or a sheet closed
// while the window shows must leave nothing of the layout before it.
struct StateChange {
    const char* name;
    // A window shown at the width, brought to the state while it runs.
    std::function<std::unique_ptr<AppRoot>(Sweep&, int)> reach;
    // A window that starts in that state at the width.
    std::function<std::unique_ptr<AppRoot>(Sweep&, int)> fresh;
};

// The widths a change is tried at: the wide window, the side panel's last,
// and the narrow ones.
const int kChangeWidths[] = {1180, 1024, 768, 600, 400};

}  // namespace

std::vector<std::string> screenNames() {
    std::vector<std::string> out;
    for (const Screen& s : screens()) out.emplace_back(s.name);
    return out;
}

namespace {

const std::vector<StateChange>& changes() {
    static const std::vector<StateChange> all = {
        // Started while the service cannot be reached: the error comes after
        // the sign-in form was laid out.
        {"sign-in-offline",
         [](Sweep& t, int width) { return t.startOffline(width, true); },
         [](Sweep& t, int width) { return t.startOffline(width, false); }},
        // Signed out of a running window, then a refused key.
        {"sign-in-refused-after-sign-out",
         [](Sweep& t, int width) {
             qputenv("TAVLEN_DEMO", "1");
             auto root = t.startStore(width);
             t.store->signOut();
             EXPECT_TRUE(t.settleUntil([&] { return qobject_cast<LoginView*>(root->content()); }));
             t.loaded(*root);
             refuseShortKey(*root, *t.store);
             t.loaded(*root);
             return root;
         },
         [](Sweep& t, int width) {
             qputenv("TAVLEN_DEMO", "login");
             auto root = t.startStore(width);
             refuseShortKey(*root, *t.store);
             t.loaded(*root);
             return root;
         }},
        // The top-up sheet opened over the chat and closed by Escape.
        {"top-up-closed",
         [](Sweep& t, int width) {
             qputenv("TAVLEN_DEMO", "1");
             auto root = t.startStore(width);
             t.store->setShowTopUp(true);
             EXPECT_TRUE(t.settleUntil([&] { return visibleOne<TopUpSheet>(root.get()); }));
             QTest::keyClick(root->windowHandle(), Qt::Key_Escape);
             EXPECT_TRUE(t.settleUntil([&] { return !t.store->showTopUp() && !visibleOne<TopUpSheet>(root.get()); }));
             t.loaded(*root);
             return root;
         },
         [](Sweep& t, int width) {
             qputenv("TAVLEN_DEMO", "1");
             return t.startStore(width);
         }},
    };
    return all;
}

std::vector<std::string> changeNames() {
    std::vector<std::string> out;
    for (const StateChange& c : changes()) out.emplace_back(c.name);
    return out;
}

}  // namespace

class ChangeSweep : public Sweep, public ::testing::WithParamInterface<std::string> {
protected:
    void TearDown() override {
        API::resetSharedForTests(svc.origin());
        Sweep::TearDown();
    }
};

namespace {

// Every text, box and control the window shows, placed on its page: a
// control squeezed or moved by a layout that missed a change differs from
// the fresh start's although it paints the same words.
QList<Shown> withControls(AppRoot& root, QList<Shown> shown) {
    for (QWidget* w : root.findChildren<QWidget*>())
        if (isControl(w) && seenWidget(w, root))
            shown.append({QString("%1 control").arg(w->metaObject()->className()), onPage(w, root, QRectF(w->rect())),
                          QString(), typeid(*layerOf(w, &root)).name(), w});
    return shown;
}

}  // namespace

// A state reached while the window runs shows what a start in that state
// shows, as a width reached by a drag does.
TEST_P(ChangeSweep, AStateReachedLaysOutAsAFreshStart) {
    setTheme("dark");
    const auto found = std::find_if(changes().begin(), changes().end(),
                                    [&](const StateChange& c) { return GetParam() == c.name; });
    ASSERT_NE(found, changes().end());
    for (int width : kChangeWidths) {
        const QString where = QString("%1 at %2").arg(found->name).arg(width);
        auto reached = found->reach(*this, width);
        ASSERT_TRUE(reached);
        const QList<Shown> after = withControls(
            *reached, check(*reached, where, QString("change-%1-%2").arg(found->name).arg(width)));
        reached.reset();
        auto fresh = found->fresh(*this, width);
        ASSERT_TRUE(fresh);
        const QList<Shown> start = withControls(
            *fresh, check(*fresh, where + ", fresh start", QString("change-%1-%2-fresh").arg(found->name).arg(width)));
        const QStringList kept = unmatched(after, start), lost = unmatched(start, after);
        if (!kept.isEmpty() || !lost.isEmpty())
            ADD_FAILURE() << qPrintable(where) << ": not as a fresh start in that state; only reached:\n  "
                          << qPrintable(kept.join("\n  ")) << "\nonly fresh:\n  " << qPrintable(lost.join("\n  "));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangeSweep, ::testing::ValuesIn(changeNames()), [](const auto& info) {
    std::string n = info.param;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
});

INSTANTIATE_TEST_SUITE_P(Screens, WidthSweep,
                         ::testing::Combine(::testing::Values("dark", "light"), ::testing::ValuesIn(screenNames())),
                         [](const auto& info) {
                             std::string n = std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });
