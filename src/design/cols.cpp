/*
 * Keeps a list of child widgets and lays them out in a weighted row or a centred column. The list
 * outlives each layout, so setWide() can switch between the two and rebuild() adds the same
 * widgets again in their old order.
 */
#include "design/cols.h"

#include <QVBoxLayout>

#include "design/weight_row.h"

namespace tavlen {

namespace {
// A child that wants the width fills it; a narrower one stands centred.
Qt::Alignment centred(QWidget* w) {
    return (w->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) ? Qt::Alignment() : Qt::AlignHCenter;
}
}  // namespace

Cols::Cols(bool wide, QList<qreal> weights, QWidget* parent)
    : QWidget(parent), wide_(wide), weights_(std::move(weights)) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    rebuild();
}

void Cols::addWidget(QWidget* w) {
    children_.append(w);
    w->setParent(this);
    if (wide_)
        layout()->addWidget(w);
    else
        static_cast<QVBoxLayout*>(layout())->addWidget(w, 0, centred(w));
    // A child added to a parent that is already visible stays hidden until it is shown.
    w->show();
}

void Cols::setWide(bool on) {
    if (on == wide_) return;
    wide_ = on;
    rebuild();
}

void Cols::rebuild() {
    // A widget takes a new layout only once the old one is gone. Deleting a layout does not delete
    // the widgets in it.
    delete layout();
    if (wide_) {
        auto* row = new WeightRow(weights_, kSpacing, this);
        for (QWidget* w : children_) row->addWidget(w);
    } else {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(int(kSpacing));
        for (QWidget* w : children_) col->addWidget(w, 0, centred(w));
    }
    updateGeometry();
}

}  // namespace tavlen
