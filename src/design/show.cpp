/*
 * Climbs the parent chain, cross-casting each widget at run time because Show is no QWidget.
 */
#include "design/show.h"

#include <QWidget>

namespace tavlen {

Show* Show::of(const QWidget* widget) {
    for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
        if (auto* show = dynamic_cast<Show*>(w)) return show;
    return nullptr;
}

}  // namespace tavlen
