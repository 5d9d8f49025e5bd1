#include "design/plain_scroll.h"

#include <QEvent>

namespace tavlen {

PlainScroll::PlainScroll(QWidget* parent, Qt::ScrollBarPolicy vertical) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

bool PlainScroll::event(QEvent* e) {
    // No frame, and no corner between two bars (never a sideways one).
    if (e->type() == QEvent::Paint) return true;
    return QScrollArea::event(e);
}

}  // namespace tavlen
