#pragma once
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "design/menu_side.h"

namespace tavlen {

// Where the card of an open menu stands, in the layer's own coordinates.
// `anchor` is the control's frame in the layer, `layer` the layer's size and
// `measured` the card's measured size (empty before the first measurement).
struct MenuPlacement {
    QPointF origin;
    qreal width = 0;   // the width the placement reckoned with
    qreal height = 0;  // the height the placement reckoned with
};

MenuPlacement placeMenu(const QRectF& anchor, const QSizeF& layer, const QSizeF& measured, MenuSide side,
                        bool alignTrailing, bool matchWidth, qreal minWidth);

}  // namespace tavlen
