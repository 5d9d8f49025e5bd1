#include "design/menu_button.h"

#include <QKeyEvent>
#include <QPainter>

#include "design/menus.h"

namespace tavlen {

namespace {
constexpr double kFeedback = 0.15;
}  // namespace

MenuButton::MenuButton(Menus& menus, MenuSide side, bool alignTrailing, bool matchWidth, qreal minWidth, Label label,
                       Content content, QWidget* parent)
    : QWidget(parent),
      menus_(menus),
      side_(side),
      alignTrailing_(alignTrailing),
      matchWidth_(matchWidth),
      minWidth_(minWidth),
      label_(std::move(label)),
      content_(std::move(content)) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Every button redraws when any menu opens or closes, so a button whose
    // menu was replaced turns closed.
    connect(&menus_, &Menus::currentChanged, this, [this] { update(); });
}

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
    mine_ = request.id;
    menus_.open(std::move(request));
}

void MenuButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    press_.apply(p, QRectF(rect()));
    if (label_) label_(p, QRectF(rect()), Face{isOpen(), hover_.value(), isEnabled()});
}

void MenuButton::enterEvent(QEnterEvent*) {
    hover_.to(1, kFeedback, Curve::easeOut());
}

void MenuButton::leaveEvent(QEvent*) {
    hover_.to(0, kFeedback, Curve::easeOut());
    press_.setPressed(false);
}

void MenuButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    press_.setPressed(true);
}

void MenuButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    press_.setPressed(false);
    if (rect().contains(e->position().toPoint())) tap();
}

void MenuButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        tap();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace tavlen
