/*
 * Places two widgets side by side or stacked, without a QLayout. Size queries and placement share
 * the same tests and width arithmetic, so the reported height matches the arrangement made later.
 * Placement runs on a resize and on a layout request from the children.
 */
#include "design/end_accessory.h"

#include <QEvent>
#include <algorithm>
#include <cmath>

namespace tavlen {

EndAccessory::EndAccessory(QWidget* lead, QWidget* accessory, std::function<qreal()> besideWidth, qreal gap,
                           qreal below, QWidget* parent)
    : QWidget(parent), lead_(lead), accessory_(accessory), besideWidth_(std::move(besideWidth)), gap_(gap),
      below_(below) {
    lead_->setParent(this);
    if (accessory_) accessory_->setParent(this);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

bool EndAccessory::shownAccessory() const {
    // Not isVisible: an accessory whose parent is not yet shown must still count in the size.
    return accessory_ && !accessory_->isHidden();
}

bool EndAccessory::oneRow(int w) const {
    // Reads the accessory unchecked, as leadWidth does: callers test shownAccessory first.
    return besideWidth_() + gap_ + accessory_->sizeHint().width() <= w;
}

int EndAccessory::leadWidth(int w) const {
    return std::max(1, w - int(std::ceil(gap_)) - accessory_->sizeHint().width());
}

int EndAccessory::heightForWidth(int w) const {
    if (!shownAccessory()) return lead_->heightForWidth(std::max(1, w));
    const int ah = accessory_->sizeHint().height();
    if (oneRow(w)) return std::max(lead_->heightForWidth(leadWidth(w)), ah);
    return lead_->heightForWidth(std::max(1, w)) + int(below_) + ah;
}

QSize EndAccessory::sizeHint() const {
    int w = lead_->sizeHint().width();
    if (shownAccessory()) w += int(std::ceil(gap_)) + accessory_->sizeHint().width();
    return QSize(w, heightForWidth(w));
}

QSize EndAccessory::minimumSizeHint() const {
    int w = lead_->minimumSizeHint().width();
    if (shownAccessory()) w = std::max(w, accessory_->sizeHint().width());
    // The height is taken at the current width when that is larger; at the bare minimum, wrapped
    // text could demand needless height.
    return QSize(w, heightForWidth(std::max(width(), w)));
}

void EndAccessory::resizeEvent(QResizeEvent*) {
    place();
}

bool EndAccessory::event(QEvent* e) {
    // The accessory shown, hidden or retitled: lay out anew.
    if (e->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // Placed here too, since a new hint that leaves this widget's size unchanged brings no
        // resizeEvent.
        place();
    }
    return QWidget::event(e);
}

void EndAccessory::place() {
    const int w = width();
    if (!shownAccessory()) {
        lead_->setGeometry(0, 0, w, lead_->heightForWidth(std::max(1, w)));
        return;
    }
    const QSize a = accessory_->sizeHint();
    if (oneRow(w)) {
        // The shorter of the two is centred on the taller: heights 20 and 40 put the lead at y 10.
        const int lw = leadWidth(w), lh = lead_->heightForWidth(lw), h = std::max(lh, a.height());
        lead_->setGeometry(0, (h - lh) / 2, lw, lh);
        accessory_->setGeometry(w - a.width(), (h - a.height()) / 2, a.width(), a.height());
    } else {
        const int lh = lead_->heightForWidth(std::max(1, w));
        lead_->setGeometry(0, 0, w, lh);
        accessory_->setGeometry(0, lh + int(below_), std::min(a.width(), w), a.height());
    }
}

}  // namespace tavlen
