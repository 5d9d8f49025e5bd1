#include "design/menu_card.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "design/a11y.h"
#include "design/plain_scroll.h"
#include "design/t.h"
#include "design/menu_row.h"

namespace tavlen {

MenuCard::MenuCard(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    auto* column = new QWidget;
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto* lay = new QVBoxLayout(column);
    lay->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    lay->setSpacing(0);
    if (content_) {
        lay->addWidget(content_);
        content_->installEventFilter(this);
    }
    // The rows take the focus, not the area that scrolls them.
    scroll_ = new PlainScroll(this, Qt::ScrollBarAlwaysOff);
    A11y::mark(this, QAccessible::PopupMenu);
    scroll_->setWidget(column);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    column->setAutoFillBackground(false);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
}

QSize MenuCard::idealSize() const {
    const QSize c = content_ ? content_->sizeHint().expandedTo(content_->minimumSizeHint()) : QSize();
    return {c.width() + 2 * kPadding, c.height() + 2 * kPadding};
}

bool MenuCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest) Q_EMIT contentResized();
    return QWidget::eventFilter(watched, event);
}

// A press that no row took (a caption, a separator, the padding) ends here:
// the card is not the outside of the menu, so it must not reach the layer,
// which would close the menu and delete the card under the pointer.
void MenuCard::mousePressEvent(QMouseEvent* e) {
    e->accept();
}

void MenuCard::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}

void MenuCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, kRadius, kRadius);
    // A widget cannot blur what lies behind it, so the translucent material
    // is a nearly opaque card tone under the window tone at 0.78.
    p.fillPath(shape, T::card(0.92));
    p.fillPath(shape, T::bg(0.78));
    p.setPen(QPen(T::line(), 1));
    p.drawPath(shape);
    // Separators cross the inner padding to both edges of the card.
    p.setClipPath(shape);
    const QRect view(scroll_->viewport()->mapTo(this, QPoint(0, 0)), scroll_->viewport()->size());
    for (const MenuSeparator* sep : findChildren<MenuSeparator*>()) {
        const int y = sep->mapTo(this, QPoint(0, 6)).y();
        if (y >= view.top() && y < view.bottom()) p.fillRect(QRectF(0, y, width(), 1), T::line());
    }
}

}  // namespace tavlen
