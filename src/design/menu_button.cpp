/*
 * Turns a click into a menu request and works out from the shared Menus whether the open menu is
 * its own. tap() keeps the fresh id it sends in mine_, and isOpen() compares that id with the
 * current menu's, so no open flag has to be reset when another menu takes over. paintEvent()
 * passes the answer to the label function in a Face.
 */
#include "design/menu_button.h"

#include <QKeyEvent>
#include <QPainter>

#include "design/menus.h"

namespace tavlen {

namespace {
constexpr double kMenuButtonFeedback = 0.15;
}  // namespace

MenuButton::MenuButton(Menus& menus, MenuSide side, bool alignTrailing, bool matchWidth, qreal minWidth, Label label,
                       Content content, QWidget* parent)
    : ShellButton(PressStyle::kDefaultScale, kMenuButtonFeedback, parent),
      menus_(menus),
      side_(side),
      alignTrailing_(alignTrailing),
      matchWidth_(matchWidth),
      minWidth_(minWidth),
      label_(std::move(label)),
      content_(std::move(content)) {
    setAccessibleRole(QAccessible::ButtonMenu);
    setAction([this] { tap(); });
    // Every button redraws when any menu opens or closes, so a button whose
    // menu was replaced turns closed.
    connect(&menus_, &Menus::currentChanged, this, [this] { update(); });
}

// mine_ is null until the first tap; the null check keeps such a button from matching a request
// whose id was left null.
bool MenuButton::isOpen() const {
    const auto& cur = menus_.current();
    return !mine_.isNull() && cur && cur->id == mine_;
}

void MenuButton::setLabelSize(const QSize& size) {
    labelSize_ = size;
    updateGeometry();
}

void MenuButton::tap() {
    if (isOpen()) {
        menus_.close();
        return;
    }
    MenuRequest request;
    const QWidget* top = window();
    request.anchor = QRectF(mapTo(top, QPoint(0, 0)), QSizeF(size()));
    request.side = side_;
    request.alignTrailing = alignTrailing_;
    request.matchWidth = matchWidth_;
    request.minWidth = minWidth_;
    request.content = content_ ? content_(menus_) : nullptr;
    request.id = QUuid::createUuid();
    // Stored before open(), so a currentChanged handler that asks isOpen() already compares with
    // the new id.
    mine_ = request.id;
    menus_.open(std::move(request));
}

void MenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    applyPress(p);
    if (pending()) p.setOpacity(kDimmedOpacity);
    if (label_) label_(p, QRectF(rect()), Face{isOpen(), hover(), isEnabled()});
}

}  // namespace tavlen
