/*
 * Builds a scrolling page as one column of stacked blocks at the leading edge and keeps its
 * margins in step with the window's breakpoint. The nesting is laid out once, in the constructor;
 * a breakpoint change rewrites only the margins of the outer row.
 */
#include "design/page_scroll.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/breakpoints.h"

namespace tavlen {

PageScroll::PageScroll(QWidget* parent) : PlainScroll(parent) {
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(page);
    row->setSpacing(0);
    column_ = new QWidget(page);
    column_->setMaximumWidth(int(kMaxColumn));
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    column_->setSizePolicy(sp);
    blocks_ = new QVBoxLayout(column_);
    blocks_->setContentsMargins(0, 0, 0, 0);
    blocks_->setSpacing(0);
    blocks_->setAlignment(Qt::AlignTop);
    row->addWidget(column_, 1, Qt::AlignTop);
    // Takes the width the column cannot use: with 1952 pixels between the margins, the column
    // stops at 1440 and this gets 512.
    row->addStretch(0);
    setWidget(page);
    // Has to come after setWidget, because applyMargins finds the row through widget() and does
    // nothing while there is none.
    applyMargins();
}

void PageScroll::addWidget(QWidget* w) {
    blocks_->addWidget(w);
}

QMargins PageScroll::pageMargins() const {
    const bool wide = Breakpoints::of(this).width >= Breakpoints::medium;
    const int side = int(wide ? kSide : kSideNarrow);
    return QMargins(side, int(wide ? kTop : kTopNarrow), side, int(kBottom));
}

void PageScroll::applyMargins() {
    if (widget() && widget()->layout()) widget()->layout()->setContentsMargins(pageMargins());
}

bool PageScroll::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) applyMargins();
    return PlainScroll::event(e);
}

}  // namespace tavlen
