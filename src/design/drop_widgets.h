#pragma once
#include <QLayout>
#include <QList>
#include <QWidget>
#include <functional>

#include "design/keep_place.h"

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

// Builds a layout again after the user's own action: `fill` adds the new
// widgets, the keyboard's place moves over to them by key (KeepPlace), and
// only then do the old ones vanish (deleted when the event loop turns).
// `otherwise` takes the focus when no keyed control is left (a list left
// empty gives it to its add button).
inline void refillWidgets(QLayout* layout, const std::function<void()>& fill, QWidget* otherwise = nullptr) {
    KeepPlace place(layout->parentWidget());
    QList<QWidget*> old;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) old << w;
        delete item;
    }
    fill();
    place.restore(otherwise);
    KeepPlace::takeUp(layout->parentWidget());
    for (QWidget* w : old) {
        w->hide();
        w->deleteLater();
    }
}

}  // namespace tavlen
