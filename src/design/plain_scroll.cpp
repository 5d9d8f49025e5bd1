#include "design/plain_scroll.h"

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

}  // namespace tavlen
