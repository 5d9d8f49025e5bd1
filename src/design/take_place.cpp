/*
 * Swaps the widgets through QLayout::replaceWidget, whose returned old item the caller must
 * delete; returns false when nothing was swapped.
 */
#include "design/take_place.h"

#include <QLayout>

namespace tavlen {

bool takePlace(QWidget* old, QWidget* fresh) {
    QWidget* parent = old ? old->parentWidget() : nullptr;
    QLayout* layout = parent ? parent->layout() : nullptr;
    QLayoutItem* was = layout ? layout->replaceWidget(old, fresh) : nullptr;
    if (!was) return false;
    delete was;
    fresh->setGeometry(old->geometry());
    return true;
}

}  // namespace tavlen
