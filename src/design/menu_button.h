#pragma once
#include <QUuid>
#include <functional>

#include "design/menu_side.h"
#include "design/shell_button.h"

class QPainter;

namespace tavlen {

class Menus;

// A control that opens a pop-up menu. It paints its face through the
// caller's label function, shrinking slightly while pressed; a click
// publishes a request with the control's frame, and the menu layer draws
// the card. A click on the button of the open menu closes it. To a screen
// reader it is a button with a menu, expanded while its menu is open.
class MenuButton : public ShellButton {
    Q_OBJECT
public:
    struct Face {
        bool open;    // this button's menu is the open one
        qreal hover;  // 0…1, eased
        bool enabled;
    };
    using Label = std::function<void(QPainter&, const QRectF&, const Face&)>;
    using Content = std::function<QWidget*(Menus&)>;

    MenuButton(Menus& menus, MenuSide side, bool alignTrailing, bool matchWidth, qreal minWidth, Label label,
               Content content, QWidget* parent = nullptr);

    bool isOpen() const;
    // The size the label wants; callers set it from their own metrics.
    void setLabelSize(const QSize& size);
    QSize sizeHint() const override { return labelSize_; }
    // What a click does; public so keyboard and tests reach the same path.
    void tap();
    std::optional<bool> accessibleExpanded() const override { return isOpen(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Menus& menus_;
    MenuSide side_;
    bool alignTrailing_;
    bool matchWidth_;
    qreal minWidth_;
    Label label_;
    Content content_;
    QUuid mine_;
    QSize labelSize_{100, 32};
};

}  // namespace tavlen
