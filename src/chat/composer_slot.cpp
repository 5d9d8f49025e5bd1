#include "chat/composer_slot.h"

#include <QEvent>

namespace tavlen {

ComposerSlot::ComposerSlot(QWidget* item, QMargins outset, Height height, QWidget* parent)
    : QWidget(parent), item_(item), outset_(outset), height_(std::move(height)) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    item_->setParent(parent);
    item_->installEventFilter(this);
    item_->lower();
}

int ComposerSlot::heightForWidth(int w) const {
    return item_ && height_ ? height_(w) : 0;
}

QSize ComposerSlot::sizeHint() const {
    // Before the first layout the width is unknown; a column's width is a
    // fair guess and keeps a wrapping box from asking for a huge height.
    const int w = width() >= 100 ? width() : 768;
    return QSize(0, heightForWidth(w));
}

QSize ComposerSlot::minimumSizeHint() const {
    return {0, 0};
}

void ComposerSlot::place() {
    if (item_) item_->setGeometry(geometry().marginsAdded(outset_));
}

void ComposerSlot::moveEvent(QMoveEvent*) {
    place();
}

void ComposerSlot::resizeEvent(QResizeEvent*) {
    place();
}

void ComposerSlot::showEvent(QShowEvent*) {
    if (item_) item_->show();
    place();
}

void ComposerSlot::hideEvent(QHideEvent*) {
    if (item_) item_->hide();
}

bool ComposerSlot::eventFilter(QObject* o, QEvent* e) {
    if (o == item_ && e->type() == QEvent::LayoutRequest) updateGeometry();
    return QWidget::eventFilter(o, e);
}

}  // namespace tavlen
