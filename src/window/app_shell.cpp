#include "window/app_shell.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>

#include "window/page_view.h"
#include "design/a11y.h"
#include "design/breakpoints.h"
#include "design/keep_place.h"
#include "design/confirm_layer.h"
#include "design/t.h"
#include "design/toast_layer.h"
#include "help/help_chat.h"
#include "help/help_panel.h"
#include "import/import_session_sheet.h"
#include "library/studio_view.h"
#include "design/menu_layer.h"
#include "shell/menu_sheet.h"
#include "design/sheet_layer.h"
#include "shell/side_panel.h"
#include "shell/top_bar.h"
#include "shell/top_up_sheet.h"
#include "window/store_layers.h"
#include "state/store.h"

namespace tavlen {

namespace {
constexpr double kCollapse = 0.34;
constexpr double kWidthReset = 0.3;
constexpr double kPanelMove = 0.35;

// The sheet `was` showed hands what was written in it to the one `now` shows.
template <class Sheet>
void handOver(const SheetLayer& was, const SheetLayer& now) {
    auto* from = was.isOpen() ? qobject_cast<Sheet*>(was.sheet()) : nullptr;
    auto* to = now.isOpen() ? qobject_cast<Sheet*>(now.sheet()) : nullptr;
    if (from && to) to->takeOver(*from);
}
}  // namespace

AppShell::AppShell(Store& store, Menus& menus, QWidget* parent, const AppShell* replacing)
    : QWidget(parent), store_(store), menus_(menus), scope_(store.scope()) {
    // Nothing written under the account left is shown to the next.
    if (replacing && replacing->scope_ != scope_) replacing = nullptr;
    if (replacing && replacing->help_ && !replacing->help_->closing())
        carriedChat_ = replacing->help_->chat().shared_from_this();
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Built at the size it shows at: laid out first at a new widget's width,
    // the whole shell would be built narrow only to be laid out again wide.
    if (parent) setGeometry(parent->rect());
    Breakpoints::set(this, width());
    top_ = new TopBar(store_, menus_, this);
    pages_ = new PageView(store_, menus_, this);

    import_ = new SheetLayer([this](QWidget* p) { return new ImportSessionSheet(store_, p); },
                             [this] { store_.setShowImport(false); }, QSize(380, 420), QSize(540, 640), this);
    topUp_ = new SheetLayer([this](QWidget* p) { return new TopUpSheet(store_, p); },
                            [this] { store_.setShowTopUp(false); }, QSize(360, 420), QSize(460, -1), this);
    studio_ = new SheetLayer([this](QWidget* p) { return new StudioView(store_, menus_, p); },
                             [this] { store_.setShowStudio(false); }, QSize(720, 600), QSize(960, 760), this);
    toasts_ = new ToastLayer(this);
    asks_ = new AskLayer(this);
    bindToasts(store_, toasts_);
    bindAsks(store_, asks_);
    menuLayer_ = new MenuLayer(menus_, this);

    panelWidth_.onStep([this] { relayout(); });
    panelShift_.onStep([this] { placePanels(); });
    panelShift_.onDone([this] {
        if (leaving_ && panelShift_.value() <= 0) leaving_->deleteLater();
        placePanels();
    });
    connect(&store_, &Store::sidebarOpenChanged, this, [this] {
        if (!side_) return;
        panelWidth_.to(SidePanel::widthFor(store_), kCollapse, Curve::standard());
        // With motion turned off the width lands at once and no step
        // follows: the page must take the room the panel gave back now.
        relayout();
    });
    connect(&store_, &Store::sidebarWidthChanged, this, [this] {
        if (!side_) return;
        // A drag follows the pointer; a reset to the default width moves.
        if (side_->dragging())
            panelWidth_.set(SidePanel::widthFor(store_));
        else
            panelWidth_.to(SidePanel::widthFor(store_), kWidthReset, Curve::standard());
        relayout();
    });
    for (auto signal : {&Store::showMenuChanged, &Store::showHelpChanged, &Store::showImportChanged,
                        &Store::showTopUpChanged, &Store::showStudioChanged})
        connect(&store_, signal, this, &AppShell::syncOverlays);
    // Asked for again while it plays its closing motion: it stays.
    connect(&store_, &Store::showHelpChanged, this, [this] {
        if (store_.showHelp() && help_) help_->reopen();
    });
    // A new shell counts as one that grew from narrow: a menu sheet asked for
    // while it is wide is dropped at its first layout, as when a window widens.
    wasNarrow_ = true;
    relayout();
    syncOverlays();
    carriedChat_.reset();
    if (!replacing) return;
    handOver<TopUpSheet>(*replacing->topUp_, *topUp_);
    handOver<StudioView>(*replacing->studio_, *studio_);
}

std::array<AppShell::Layer, 6> AppShell::layers() const {
    const auto of = [](auto* layer, bool open) {
        if (!layer || !open) return Layer{};
        return Layer{layer, layer->opener(), [layer](QWidget* w) { layer->setOpener(w); }};
    };
    return {of(asks_, asks_->isOpen()),          of(studio_, studio_->isOpen()),
            of(topUp_, topUp_->isOpen()),        of(import_, import_->isOpen()),
            of(help_.data(), help_ && !help_->closing()), of(sheet_.data(), sheet_ && !sheet_->closing())};
}

bool AppShell::carryLayer(const AppShell& old, const QWidget* focus, const QWidget* clicked) {
    const std::array<Layer, 6> was = old.layers(), now = layers();
    for (size_t i = 0; i < now.size(); ++i) {
        if (!now[i].widget) continue;
        QWidget* to = nullptr;
        for (const QWidget* place : {focus, clicked})
            if (!to && place && was[i].widget && was[i].widget->isAncestorOf(place))
                to = KeepPlace::counterpart(now[i].widget, place, was[i].widget);
        if (!to) {
            const QList<QWidget*> order = A11y::screenOrder(now[i].widget);
            to = order.isEmpty() ? now[i].widget : order.first();
        }
        QWidget* opener = was[i].opener ? KeepPlace::counterpart(this, was[i].opener, &old) : nullptr;
        now[i].reopen(opener ? opener : pageStart());
        to->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

QWidget* AppShell::pageStart() const {
    for (QWidget* w : A11y::screenOrder(pages_)) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (a && !a->text(QAccessible::Name).isEmpty()) return w;
    }
    return nullptr;
}

bool AppShell::focusNextPrevChild(bool next) {
    // The side panel, the top bar, the page from top to bottom, and round.
    return A11y::tabInScreenOrder(this, next) || QWidget::focusNextPrevChild(next);
}

void AppShell::relayout() {
    const bool n = narrow();
    // Growing past the narrow limit drops a menu sheet that was asked for.
    if (wasNarrow_ && !n) store_.setShowMenu(false);
    wasNarrow_ = n;
    Breakpoints::set(this, width());

    if (!n && !side_) {
        if (leaving_) leaving_->deleteLater();
        side_ = new SidePanel(store_, menus_, this);
        panelWidth_.set(SidePanel::widthFor(store_));
        side_->show();
        // Only a window already on screen shows the move; the first layout
        // places the panel at once.
        panelShift_.set(isVisible() ? 0 : 1);
        panelShift_.to(1, kPanelMove, Curve::standard());
    } else if (n && side_) {
        leaving_ = side_;
        side_ = nullptr;
        if (leaving_->handle()) leaving_->handle()->hide();
        leaving_->setAttribute(Qt::WA_TransparentForMouseEvents);
        leaving_->raise();  // over the page it leaves to, under the overlays
        if (panelShift_.value() <= 0 || !isVisible())
            leaving_->deleteLater();
        else
            panelShift_.to(0, kPanelMove, Curve::standard());
    }
    qreal left = 0;
    if (side_) left = panelWidth_.value() < 0 ? SidePanel::widthFor(store_) : panelWidth_.value();
    placePanels();
    const int x = int(std::round(left));
    top_->setSidebarHidden(n);
    top_->setGeometry(x, 0, width() - x, TopBar::kHeight);
    pages_->setGeometry(x, TopBar::kHeight, width() - x, height() - TopBar::kHeight);
    if (side_) side_->raise();
    top_->raise();
    // The handle reaches over the panel's edge and the top bar's band: it lies
    // above both, below the overlays that syncOverlays raises next.
    if (side_ && side_->handle()) side_->handle()->raise();
    syncOverlays();
}

void AppShell::placePanels() {
    const qreal shift = panelShift_.value();
    if (side_) {
        const qreal w = panelWidth_.value() < 0 ? SidePanel::widthFor(store_) : panelWidth_.value();
        side_->setGeometry(QRectF(-w * (1 - shift), 0, w, height()).toRect());
    }
    if (leaving_) {
        const qreal w = leaving_->width();
        leaving_->setGeometry(QRectF(-w * (1 - shift), 0, w, height()).toRect());
    }
}

void AppShell::syncOverlays() {
    const bool n = narrow();
    // The menu sheet exists only while the window is narrow and it is asked for.
    if (n && store_.showMenu()) {
        if (!sheet_) {
            sheet_ = new MenuSheet(store_, menus_, std::min(width() * 0.86, kSheetMaxWidth), this);
            // Laid out before it shows: the focus goes to its first control
            // in the order of the screen as it does.
            sheet_->setGeometry(rect());
            sheet_->show();
        }
    } else if (sheet_ && !sheet_->closing()) {
        // The focus goes back to the menu button as the sheet starts to go,
        // and its rows are out of reach: a panel the row opened (help) takes
        // the menu button as its opener.
        sheet_->leave();
        sheet_ = nullptr;
    }
    if (sheet_) {
        sheet_->setSheetWidth(std::min(width() * 0.86, kSheetMaxWidth));
        sheet_->setGeometry(rect());
    }

    if (store_.showHelp()) {
        if (!help_) {
            help_ = new HelpPanel(store_, width() < kCompact, this, std::exchange(carriedChat_, nullptr));
            help_->show();
        }
        help_->setFull(width() < kCompact);
        help_->setGeometry(rect());
    } else if (help_) {
        // The focus goes back before the panel leaves, however it closed.
        help_->release();
        help_->hide();
        help_->deleteLater();
        help_ = nullptr;
    }

    import_->setOpen(store_.showImport());
    topUp_->setOpen(store_.showTopUp());
    studio_->setOpen(store_.showStudio());
    for (QWidget* layer : std::initializer_list<QWidget*>{import_, topUp_, studio_, toasts_, asks_, menuLayer_})
        layer->setGeometry(rect());
    for (const PageSheet& s : pageSheets_)
        if (s.layer) s.layer->setGeometry(rect());

    // The fixed order from bottom to top.
    if (sheet_) sheet_->raise();
    if (help_) help_->raise();
    import_->raise();
    topUp_->raise();
    studio_->raise();
    for (const PageSheet& s : pageSheets_)
        if (s.layer) s.layer->raise();
    toasts_->raise();
    asks_->raise();
    menuLayer_->raise();
}

AppShell::~AppShell() = default;

void AppShell::sheet(Build build, QSize minimum, QSize ideal, std::function<void()> closed) {
    auto* layer = new SheetLayer(std::move(build), {}, minimum, ideal, this);
    // The user's dismissal (backdrop, Escape) closes it like the sheet's own button.
    layer->setDismiss([this, layer] { dropSheet(layer); });
    pageSheets_.push_back({layer, std::move(closed)});
    layer->setOpen(true);
    syncOverlays();
}

void AppShell::keptSheet(Build build, QSize minimum, QSize ideal, std::function<void()> closed) {
    // No dismissal: the backdrop and Escape do nothing, the sheet's button closes it.
    auto* layer = new SheetLayer(std::move(build), {}, minimum, ideal, this);
    pageSheets_.push_back({layer, std::move(closed)});
    layer->setOpen(true);
    syncOverlays();
}

void AppShell::closeSheet(const QWidget* content) {
    for (const PageSheet& s : pageSheets_)
        if (s.layer && s.layer->isOpen() && s.layer->sheet() &&
            (content == s.layer->sheet() || s.layer->sheet()->isAncestorOf(content))) {
            dropSheet(s.layer);
            return;
        }
}

void AppShell::dropSheet(SheetLayer* layer) {
    auto it =
        std::find_if(pageSheets_.begin(), pageSheets_.end(), [&](const PageSheet& s) { return s.layer == layer; });
    if (it == pageSheets_.end() || !layer->isOpen()) return;
    const std::function<void()> closed = std::move(it->closed);
    // The layer goes once its fade has ended, never inside a handler of its own.
    connect(layer, &SheetLayer::faded, this, [this, layer] {
        std::erase_if(pageSheets_, [&](const PageSheet& s) { return !s.layer || s.layer == layer; });
        layer->deleteLater();
    });
    layer->setOpen(false);
    if (closed) closed();
}

void AppShell::notice(const QString& text, const std::optional<QString>& detail, bool ok) {
    store_.notify(text, detail, ok);
}

void AppShell::confirm(const QString& title, const std::optional<QString>& message, const QString& button,
                       bool destructive, std::function<void()> action) {
    store_.confirm(title, message, button, destructive, std::move(action));
}

void AppShell::resizeEvent(QResizeEvent*) {
    relayout();
}

void AppShell::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Part by part: a repaint of many small parts (a moving drawing over
    // the background) filled at once through their clip wakes the paint
    // engine's helper threads many times over.
    const QColor bg = T::bg();
    for (const QRect& r : e->region()) p.fillRect(r, bg);
}

}  // namespace tavlen
