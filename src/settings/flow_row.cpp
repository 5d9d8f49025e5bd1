/*
 * Sets its own fixed height to what the wrapped children need at the current width, worked out
 * again on each resize and layout request.
 */
#include "settings/flow_row.h"

#include <QEvent>

#include "design/flow_layout.h"

namespace tavlen {

FlowRow::FlowRow(qreal spacing, QWidget* parent) : QWidget(parent) {
    flow_ = new FlowLayout(this, spacing, Qt::AlignLeft, FlowLayout::Wide::fit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FlowRow::add(QWidget* w) {
    flow_->addWidget(w);
}

void FlowRow::refit() {
    flow_->invalidate();
    const int h = flow_->heightForWidth(width() > 0 ? width() : flow_->sizeHint().width());
    // Changing the height can bring another resize, and so another refit; an equal height ends
    // that round.
    if (minimumHeight() != h) setFixedHeight(h);
}

void FlowRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    refit();
}

bool FlowRow::event(QEvent* e) {
    if (e->type() == QEvent::LayoutRequest) refit();
    return QWidget::event(e);
}

}  // namespace tavlen
