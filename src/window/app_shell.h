#pragma once
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "design/anim.h"
#include "design/show.h"
#include "help/help_panel.h"
#include "shell/menu_sheet.h"
#include "shell/side_panel.h"

namespace tavlen {

class Store;
class Menus;
class TopBar;
class PageView;
class SheetLayer;
class ToastLayer;
class AskLayer;
class MenuLayer;
class HelpChat;

// The signed-in window, laid out by its width. From bottom to top: the side
// panel (wide windows only) beside the column of top bar and page, the
// narrow-window menu sheet, the help panel, the modal sheets, the notice
// layer, the confirm layer and the pop-up menu layer.
class AppShell : public QWidget, public Show {
    Q_OBJECT
public:
    static constexpr qreal kNarrow = 768;   // below it: no side panel, a menu button instead
    static constexpr qreal kCompact = 640;  // below it: the help panel takes the whole window
    static constexpr qreal kSheetMaxWidth = 320;

    // `replacing` is the shell this one is built in place of (the store
    // restarted under it): the layers it showed that the store still asks
    // for come back with what was written in them, under the same account.
    AppShell(Store& store, Menus& menus, QWidget* parent = nullptr, const AppShell* replacing = nullptr);
    ~AppShell() override;

    // Built in place of `old` and shown: the topmost layer shown again takes
    // the keyboard, modal as it is (the control of it the user was on,
    // `focus` else `clicked`, found again; else its first control), and
    // gives it back, when it closes, to its opener found again here (else
    // the page's first control). Returns whether a layer is shown.
    bool carryLayer(const AppShell& old, const QWidget* focus, const QWidget* clicked);
    // The first control of the page a reader hears a name of.
    QWidget* pageStart() const;

    SidePanel* sidePanel() const { return side_; }
    TopBar* topBar() const { return top_; }
    PageView* pageView() const { return pages_; }
    MenuSheet* menuSheet() const { return sheet_; }
    HelpPanel* helpPanel() const { return help_; }
    MenuLayer* menuLayer() const { return menuLayer_; }
    SheetLayer* topUpLayer() const { return topUp_; }
    // Shown while the account changes (`Store::changing`).
    SheetLayer* changeLayer() const { return change_; }

    // Show: pages' own sheets stand above the shell's sheets, in the order opened.
    void sheet(Build build, QSize minimum, QSize ideal, std::function<void()> closed = {}) override;
    void keptSheet(Build build, QSize minimum, QSize ideal, std::function<void()> closed = {}) override;
    void closeSheet(const QWidget* content) override;
    void notice(const QString& text, const std::optional<QString>& detail = std::nullopt, bool ok = true) override;
    void confirm(const QString& title, const std::optional<QString>& message, const QString& button, bool destructive,
                 std::function<void()> action) override;
    // The pages' sheets now open (closing ones included until their fade ends).
    int pageSheets() const { return int(pageSheets_.size()); }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    // Tab that no control or overlay used up goes round the whole window in
    // the order of the screen.
    bool focusNextPrevChild(bool next) override;

private:
    void relayout();
    void syncOverlays();
    // An open layer: its widget, the control it gives the focus back to and
    // how to name another.
    struct Layer {
        QWidget* widget = nullptr;
        QWidget* opener = nullptr;
        std::function<void(QWidget*)> reopen;
    };
    // The layers the shell shows again after a rebuild, from the top down,
    // each in its own slot (empty when closed or closing).
    std::array<Layer, 6> layers() const;
    bool narrow() const { return width() < kNarrow; }

    Store& store_;
    Menus& menus_;
    // The account the shell was built for.
    const std::optional<QString> scope_;
    // The conversation of the help panel this shell's first one carries on.
    std::shared_ptr<HelpChat> carriedChat_;
    QPointer<SidePanel> side_;
    TopBar* top_;
    PageView* pages_;
    QPointer<MenuSheet> sheet_;
    QPointer<HelpPanel> help_;
    SheetLayer* import_;
    SheetLayer* topUp_;
    SheetLayer* studio_;
    SheetLayer* change_;
    ToastLayer* toasts_;
    AskLayer* asks_;
    struct PageSheet {
        QPointer<SheetLayer> layer;
        std::function<void()> closed;
    };
    std::vector<PageSheet> pageSheets_;
    void dropSheet(SheetLayer* layer);
    MenuLayer* menuLayer_;
    bool wasNarrow_ = false;
    // The side panel's width as it moves (collapse, expand, width reset).
    Anim panelWidth_{this, -1};
    // The side panel moves in from the leading edge when the window grows to
    // the wide layout and out again when it narrows; `leaving_` is the panel
    // on its way out.
    Anim panelShift_{this, 1};
    QPointer<SidePanel> leaving_;
    void placePanels();
};

}  // namespace tavlen
