#pragma once
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "design/anim.h"
#include "design/menu_side.h"

#include "design/menu_card.h"

namespace tavlen {

class Menus;

// The top-most layer of the signed-in window. While a menu is open it
// covers the window: the card stands by its anchor, kept inside the window,
// and a click anywhere else, or Escape wherever the focus is, only closes
// the menu. While no menu is open it is hidden, so clicks reach the window.
// The keyboard works the open menu: the card takes the focus, Up, Down, Home,
// End and Tab move the highlighted row, Return and Space pick it, and closing
// gives the focus back to the control the menu was opened from, by a key or
// by a click.
class MenuLayer : public QWidget {
    Q_OBJECT
public:
    MenuLayer(Menus& menus, QWidget* parent);
    ~MenuLayer() override;

    // The card now shown, for tests.
    MenuCard* card() const { return card_; }
    QRect cardGeometry() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync(bool animated);
    void place();
    void dropCard(bool animated);
    void paintShadow(QPainter& p, const QRectF& r, qreal opacity);
    // Handles a key while a menu is open; true when it was the menu's.
    bool menuKey(QKeyEvent* key);
    QList<QWidget*> rows() const;
    void focusCard();
    void giveFocusBack(bool focusInMenu);

    Menus& menus_;
    QPointer<MenuCard> card_;
    // The control the menu was opened from (A11y::opener).
    QPointer<QWidget> opener_;
    MenuSide side_ = MenuSide::below;
    // The entering card is drawn from a picture while it scales in, then shown live.
    QPixmap enterPix_;
    Anim enter_{this, 1};
    // The leaving card fades from a picture; the widget itself is already gone.
    QPixmap leavePix_;
    QRectF leaveRect_;
    Anim leave_{this, 0};
};

}  // namespace tavlen
