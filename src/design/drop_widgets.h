#pragma once
#include <QLayout>
#include <QWidget>

namespace tavlen {

// Empties a layout that is built again from data: its widgets vanish at
// once and are deleted when the event loop turns, since one of them may be
// the sender of the signal that asked for the rebuild.
inline void dropWidgets(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace tavlen
