#include "design/menu_layer.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include "design/a11y.h"
#include "design/card_shadow.h"
#include "design/t.h"
#include "design/menu_card.h"
#include "design/menu_placement.h"
#include "design/menus.h"

namespace tavlen {

namespace {
constexpr double kOpen = 0.24;
constexpr double kClose = 0.12;
constexpr qreal kShadowRadius = 14;
constexpr qreal kShadowDy = 12;
constexpr qreal kShadowAlpha = 0.25;
Curve easeIn() {
    return Curve::bezier(0.42, 0, 1, 1);
}
}  // namespace

MenuLayer::MenuLayer(Menus& menus, QWidget* parent) : QWidget(parent), menus_(menus) {
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    connect(&menus_, &Menus::currentChanged, this, &MenuLayer::sync);
    enter_.onStep([this] {
        if (card_) card_->setVisible(!enter_.isRunning());
    });
    enter_.onDone([this] {
        enterPix_ = {};
        if (card_) card_->show();
        // A row the arrows reached while the card came in keeps the focus.
        if (const QWidget* f = QApplication::focusWidget(); !card_ || !f || !card_->isAncestorOf(f)) focusCard();
        update();
    });
    leave_.onDone([this] {
        leavePix_ = {};
        if (!card_) hide();
        update();
    });
}

MenuLayer::~MenuLayer() {
    qApp->removeEventFilter(this);
}

QRect MenuLayer::cardGeometry() const {
    return card_ ? card_->geometry() : QRect();
}

void MenuLayer::dropCard(bool animated) {
    if (!card_) return;
    if (animated && isVisible()) {
        leavePix_ = card_->grab();
        leaveRect_ = QRectF(card_->geometry());
        leave_.set(1);
        leave_.to(0, kClose, easeIn());
    }
    // Never deleted here directly: the close may come from a click inside the card.
    card_->hide();
    card_->deleteLater();
    card_ = nullptr;
}

void MenuLayer::sync(bool animated) {
    // Asked before the card goes: hiding a focused card moves the focus on.
    const QWidget* f = QApplication::focusWidget();
    const bool focusInMenu = !f || f == this || isAncestorOf(f);
    const auto& cur = menus_.current();
    // The opener takes the focus back while the card still holds it: a
    // card hidden with the focus hands it to the window's next control
    // first, and a reader would speak that one on the way.
    if (!cur) giveFocusBack(focusInMenu);
    dropCard(animated);
    enterPix_ = {};
    if (!cur) {
        qApp->removeEventFilter(this);
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        if (!leave_.isRunning()) hide();
        update();
        return;
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    qApp->installEventFilter(this);
    // A menu replacing another keeps the first one's opener: the control a
    // click opened it from (a button takes no focus from the pointer), else
    // the focus.
    if (!opener_) {
        QWidget* f = A11y::opener();
        opener_ = f && f != this && !isAncestorOf(f) ? f : nullptr;
    }
    side_ = cur->side;
    card_ = new MenuCard(cur->content, this);
    // A reader arriving in the menu hears what opened it ("Режим: Баланс",
    // the chat whose row it is), not a menu of no name.
    if (!cur->name.isEmpty()) {
        card_->setAccessibleName(cur->name);
    } else if (QAccessibleInterface* a = opener_ ? QAccessible::queryAccessibleInterface(opener_) : nullptr) {
        QAccessibleInterface* item = a->focusChild();
        card_->setAccessibleName((item && item != a ? item : a)->text(QAccessible::Name));
    }
    connect(card_, &MenuCard::contentResized, this, [this] { place(); });
    if (parentWidget()) setGeometry(parentWidget()->rect());
    show();
    raise();
    place();
    if (animated) {
        card_->show();
        enterPix_ = card_->grab();
        card_->hide();
        enter_.set(0);
        enter_.to(1, kOpen, Curve::standard());
    } else {
        enter_.set(1);
        card_->show();
        focusCard();
    }
    update();
}

void MenuLayer::focusCard() {
    if (!card_) return;
    card_->setFocus(Qt::PopupFocusReason);
}

void MenuLayer::giveFocusBack(bool focusInMenu) {
    QPointer<QWidget> back = opener_;
    opener_ = nullptr;
    // Only when the focus was still the menu's: an action that opened a
    // sheet or a field keeps what it focused.
    if (back && focusInMenu && back->isVisible() && back->isEnabled()) back->setFocus(Qt::OtherFocusReason);
}

QList<QWidget*> MenuLayer::rows() const {
    QList<QWidget*> out;
    if (!card_) return out;
    for (QWidget* w : card_->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(card_) && w->isEnabled()) out.append(w);
    // In the order the card shows them, top to bottom.
    std::stable_sort(out.begin(), out.end(), [this](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(card_, QPoint(0, 0)), pb = b->mapTo(card_, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return out;
}

bool MenuLayer::menuKey(QKeyEvent* key) {
    const int k = key->key();
    if (k == Qt::Key_Escape) {
        menus_.close();
        return true;
    }
    if (!card_) return false;
    const QList<QWidget*> list = rows();
    QWidget* focus = QApplication::focusWidget();
    const int at = list.indexOf(focus);
    const bool typing = focus && focus->inherits("QLineEdit");
    int to = -1;
    switch (k) {
        case Qt::Key_Down:
            to = at < 0 ? 0 : (at + 1) % int(list.size());
            break;
        case Qt::Key_Up:
            to = at < 0 ? int(list.size()) - 1 : (at - 1 + int(list.size())) % int(list.size());
            break;
        case Qt::Key_Tab:
            to = at < 0 ? 0 : (at + 1) % int(list.size());
            break;
        case Qt::Key_Backtab:
            to = at < 0 ? int(list.size()) - 1 : (at - 1 + int(list.size())) % int(list.size());
            break;
        case Qt::Key_Home:
            if (typing) return false;
            to = 0;
            break;
        case Qt::Key_End:
            if (typing) return false;
            to = int(list.size()) - 1;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // A highlighted row picks itself; with none, the keys do nothing
            // behind the menu.
            if (at >= 0 || typing) return false;
            return true;
        default:
            return false;
    }
    if (!list.isEmpty() && to >= 0 && to < list.size()) {
        QWidget* row = list[to];
        row->setFocus(Qt::TabFocusReason);
        if (auto* area = card_->findChild<QScrollArea*>()) area->ensureWidgetVisible(row, 0, 0);
    }
    return true;
}

void MenuLayer::place() {
    const auto& cur = menus_.current();
    if (!card_ || !cur) return;
    const QRectF anchor = cur->anchor.translated(-QPointF(mapTo(window(), QPoint(0, 0))));
    const QSizeF layer = size();
    const QSize ideal = card_->idealSize();
    const qreal maxH = std::min(layer.height() - 16, MenuCard::kMaxHeight);
    qreal w = cur->matchWidth ? anchor.width() : std::clamp<qreal>(ideal.width(), cur->minWidth, MenuCard::kMaxWidth);
    if (!cur->matchWidth && cur->minWidth > MenuCard::kMaxWidth) w = cur->minWidth;
    const qreal h = std::min<qreal>(ideal.height(), maxH);
    const MenuPlacement at =
        placeMenu(anchor, layer, QSizeF(w, h), cur->side, cur->alignTrailing, cur->matchWidth, cur->minWidth);
    card_->setGeometry(QRectF(at.origin, QSizeF(w, h)).toAlignedRect());
    update();
}

void MenuLayer::resizeEvent(QResizeEvent*) {
    // The card keeps the anchor it opened at; only the window's edges move.
    place();
}

void MenuLayer::paintShadow(QPainter& p, const QRectF& r, qreal opacity) {
    CardShadow::paint(p, r, MenuCard::kRadius, QColor(0, 0, 0, int(255 * kShadowAlpha * opacity)), kShadowRadius,
                      QPointF(0, kShadowDy));
}

void MenuLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!leavePix_.isNull()) {
        const qreal o = leave_.value();
        paintShadow(p, leaveRect_, o);
        p.setOpacity(o);
        p.drawPixmap(leaveRect_.topLeft(), leavePix_);
        p.setOpacity(1);
    }
    if (!card_) return;
    const QRectF r = QRectF(card_->geometry());
    const qreal t = enter_.value();
    if (!enterPix_.isNull() && t < 1) {
        // Fades in while growing from 0.95 and sliding 4 points, anchored at
        // the edge that faces the control.
        const bool fromBelow = side_ == MenuSide::above;
        const qreal scale = 0.95 + 0.05 * t;
        const qreal shift = (1 - t) * 4 * (fromBelow ? 1 : -1);
        const QPointF pivot(r.center().x(), fromBelow ? r.bottom() : r.top());
        p.save();
        p.translate(0, shift);
        p.translate(pivot);
        p.scale(scale, scale);
        p.translate(-pivot);
        paintShadow(p, r, t);
        p.setOpacity(t);
        p.drawPixmap(r.topLeft(), enterPix_);
        p.restore();
        return;
    }
    paintShadow(p, r, 1);
}

void MenuLayer::mousePressEvent(QMouseEvent* e) {
    // Only a press outside the card closes the menu; one that a child of the
    // card let through is still inside it. Either way it goes no further.
    e->accept();
    if (card_ && card_->geometry().contains(e->position().toPoint())) return;
    menus_.close();
}

bool MenuLayer::eventFilter(QObject* watched, QEvent* event) {
    // Every key goes to the menu first while it is open; keys it does not
    // use reach the focused row or field.
    if (event->type() == QEvent::KeyPress && menus_.current() && watched->isWidgetType()) {
        if (menuKey(static_cast<QKeyEvent*>(event))) return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tavlen
