/*
 * Stacks the rail's buttons in one centred column and ties them to the store: presses call into
 * it, and its signals bring repaints and the account name back. The page buttons keep no state of
 * their own but ask the store while painting whether their page is current, so a page change needs
 * only an update. The account button has its picture drawn by a separate avatar face.
 */
#include "shell/rail.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/breakpoints.h"
#include "design/icon.h"
#include "shell/account_menu.h"
#include "shell/avatar.h"
#include "design/faint.h"
#include "design/icon_button.h"
#include "design/menu_button.h"
#include "design/shell_button.h"
#include "state/store.h"

namespace tavlen {

namespace {

constexpr qreal kAccountAvatar = 32;
constexpr qreal kAccountMenuWidth = 256;

// A square icon button of the rail with hover and active states.
class RailButton : public ShellButton {
public:
    // The button shows only an icon, so the label serves as both the tooltip and the accessible
    // name.
    RailButton(const QString& label, std::function<bool()> active, std::function<void()> action, Ph icon,
               PhWeight weight, QWidget* parent)
        : ShellButton(0.94, 0, parent), active_(std::move(active)), icon_(icon), weight_(weight) {
        setToolTip(label);
        setAccessibleName(label);
        setAction(std::move(action));
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        applyPress(p);
        // An empty function counts as not active, so it is tested before the call.
        const bool on = active_ && active_();
        // Active wins over hover: the current page's button stays at 0.08 under the pointer
        // instead of dropping to 0.05.
        const qreal wash = on ? 0.08 : hovered() ? 0.05 : 0;
        if (wash > 0) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 12, 12);
            p.fillPath(path, faint(wash));
        }
        Icon::paint(p, QRectF(10.5, 10.5, 19, 19), icon_, weight_, on ? T::brand() : hovered() ? T::fg() : T::muted());
    }

private:
    std::function<bool()> active_;
    Ph icon_;
    PhWeight weight_;
};

}  // namespace

Rail::Rail(Store& store, Menus& menus, QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 40, 0, 12);
    lay->setSpacing(4);
    lay->setAlignment(Qt::AlignHCenter);
    // Starting a chat is an action and not a page, so this button never shows as active and is
    // left out of the repaint on pageChanged below.
    auto* newChat = new RailButton(
        "Новый чат", [] { return false; }, [&store] { store.newChat(); }, Ph::plus, PhWeight::regular, this);
    // The buttons' functions copy the page but hold the store by reference, so the store must
    // outlive the rail.
    auto page = [&store, this](const QString& label, Page pg, Ph icon) {
        return new RailButton(
            label, [&store, pg] { return store.page() == pg; }, [&store, pg] { store.go(pg); }, icon, PhWeight::duotone,
            this);
    };
    auto* library = page("Библиотека", Page::library, Ph::images);
    auto* extensions = page("Расширения", Page::extensions, Ph::puzzlePiece);
    for (QWidget* w :
         {static_cast<QWidget*>(newChat), static_cast<QWidget*>(library), static_cast<QWidget*>(extensions)})
        lay->addWidget(w, 0, Qt::AlignHCenter);
    // Both are repainted because the signal handler does not look at which page was left: one may
    // lose its highlight as the other gains it.
    connect(&store, &Store::pageChanged, this, [library, extensions] {
        library->update();
        extensions->update();
    });
    // Takes the spare height, which pushes the account button and the sidebar button to the foot.
    lay->addStretch(1);

    // The account button is the avatar itself: its frame is the menu's
    // anchor, and a press shrinks the picture with it.
    auto* face = new AvatarFace(store, kAccountAvatar, this);
    // The drawing function keeps the plain face pointer, so the face has to live as long as this
    // button paints; both are given the rail as parent.
    account_ = new MenuButton(
        menus, MenuSide::right, false, false, kAccountMenuWidth,
        [face](QPainter& p, const QRectF& r, const MenuButton::Face&) { face->paint(p, r); },
        [&store, this](Menus& m) { return accountMenuItems(store, m, true, Breakpoints::of(this).width); }, this);
    account_->setLabelSize(QSizeF(kAccountAvatar, kAccountAvatar).toSize());
    // Taken after the label size is set, so that the fixed size is not frozen from an earlier
    // hint.
    account_->setFixedSize(account_->sizeHint());
    // The picture is drawn into the button, so a changed avatar has to repaint the button.
    connect(face, &AvatarFace::changed, account_, qOverload<>(&QWidget::update));
    // Run once by hand for the present user, then again on each accountChanged, since the signal
    // tells only of later changes.
    auto name = [&store, this] { account_->setAccessibleName(store.userName()); };
    name();
    connect(&store, &Store::accountChanged, account_, name);
    lay->addWidget(account_, 0, Qt::AlignHCenter);
    lay->addSpacing(4);
    lay->addWidget(new IconButton(
                       Ph::sidebarSimple, 32, 16, PhWeight::regular, T::muted, "Показать меню",
                       [&store] { store.setSidebarOpen(true); }, this),
                   0, Qt::AlignHCenter);
}

}  // namespace tavlen
