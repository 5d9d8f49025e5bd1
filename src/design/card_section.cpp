/*
 * Lays out a section as a heading block and a content column, stacked or side by side. The
 * constructor builds both blocks once; arrange() only changes the direction, spacing and head
 * width of the layout holding them. It runs at the end of construction and again on each
 * breakpoint event, so a width change rebuilds nothing.
 */
#include "design/card_section.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "design/a11y.h"
#include "design/breakpoints.h"
#include "design/end_accessory.h"
#include "design/fonts.h"
#include "design/t.h"
#include "design/text_block.h"

namespace tavlen {

CardSection::CardSection(std::optional<QString> title, std::optional<QString> sub, bool first, bool split,
                         QWidget* right, QWidget* parent)
    : QWidget(parent), first_(first), split_(split) {
    head_ = new QWidget(this);
    auto* head = new QVBoxLayout(head_);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(0);
    if (title) {
        QFont f = Font::inter(split ? kTitleSplit : kTitle, QFont::DemiBold);
        // Set before the font is copied into the title block and the measuring callback, so both
        // use the same tracking.
        f.setLetterSpacing(QFont::AbsoluteSpacing, kTitleTracking);
        // The accessory goes below a title that would not stand whole on
        // one line beside it, and a title longer than the line wraps.
        auto* t = new TextBlock(*title, f, T::fg, head_);
        A11y::mark(t, QAccessible::Heading);
        // The callback captures copies because it may be called after the constructor's arguments
        // are gone.
        const QString text = *title;
        head->addWidget(new EndAccessory(
            t, right, [text, f] { return std::ceil(TextBlock::naturalWidth(text, f)); },
            2 * kTitleGap + kTitleMinSpacer, kTitleBelow, head_));
        head->addSpacing(int(kTitleBelow));
    } else if (right) {
        right->hide();  // the accessory belongs to the title line
    }
    if (sub) {
        auto* s = new TextBlock(*sub, Font::inter(split ? kSubSplit : kSub), T::muted, head_);
        s->setLineSpacing(kSubLineGap);
        head->addWidget(s);
        head->addSpacing(int(split ? kSubBelowSplit : kSubBelow));
    }
    // A hidden widget takes no room in a layout, so the section then starts with its content.
    if (!title && !sub) head_->hide();

    content_ = new QWidget(this);
    contentCol_ = new QVBoxLayout(content_);
    contentCol_->setContentsMargins(0, 0, 0, 0);
    contentCol_->setSpacing(0);
    contentCol_->setAlignment(Qt::AlignTop);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, first ? 0 : int(kSpace), 0, int(kSpace + kTail));
    outer->setSpacing(0);
    arrangement_ = new QBoxLayout(QBoxLayout::TopToBottom);
    arrangement_->addWidget(head_, 0, Qt::AlignTop);
    arrangement_->addWidget(content_, 1);
    outer->addLayout(arrangement_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Must come last, as it works on `head_` and `arrangement_`.
    arrange();
}

void CardSection::addWidget(QWidget* w) {
    contentCol_->addWidget(w);
}

bool CardSection::sideBySide() const {
    // Exactly 1024 counts as wide and 1023 does not. With no width written on an ancestor the
    // default of 1024 applies, so a split section starts side by side.
    return split_ && Breakpoints::of(this).width >= Breakpoints::large;
}

void CardSection::arrange() {
    const bool side = sideBySide();
    arrangement_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    arrangement_->setSpacing(side ? int(kSplitGap) : 0);
    if (side)
        head_->setFixedWidth(int(kHeadWidth));
    else {
        // setFixedWidth sets both the minimum and the maximum, so both are released here;
        // otherwise the stacked head would keep its column width.
        head_->setMinimumWidth(0);
        head_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Beside the content, AlignTop keeps the head at its own height at the top; stacked, the
    // cleared alignment lets it fill its cell.
    arrangement_->setAlignment(head_, side ? Qt::AlignTop : Qt::Alignment());
    updateGeometry();
}

bool CardSection::event(QEvent* e) {
    // Breakpoints::set sends the event to each descendant directly, so it need not be passed on to
    // children here.
    if (e->type() == Breakpoints::changeEvent()) arrange();
    return QWidget::event(e);
}

void CardSection::paintEvent(QPaintEvent*) {
    // The first section has no top margin either, so nothing separates it from what stands above.
    if (first_) return;
    QPainter p(this);
    p.fillRect(QRectF(0, 0, width(), 1), T::line());
}

}  // namespace tavlen
