#pragma once
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include "design/menu_side.h"

namespace tavlen {

// One opening of a pop-up menu: everything the menu layer needs to draw it.
struct MenuRequest {
    QUuid id;       // a fresh value for every opening
    QRectF anchor;  // the opening control's frame in window coordinates, at the tap
    MenuSide side = MenuSide::below;
    bool alignTrailing = false;
    bool matchWidth = false;
    qreal minWidth = 0;
    // What a reader hears the menu as; empty: the control it was opened from
    // (or that control's focused item). A menu for one item of a painted
    // list names the item, which the pointer may have opened it on while
    // the list's keyboard place is elsewhere.
    QString name;
    // The rows, built once when the menu opens; the layer takes it over.
    QPointer<QWidget> content;
};

}  // namespace tavlen
