#include "design/menu_placement.h"

#include <algorithm>

namespace tavlen {

namespace {
constexpr qreal kMargin = 8;    // to every window edge
constexpr qreal kGapBelow = 6;  // between the anchor and a card under it
constexpr qreal kGapAbove = 8;  // between the anchor and a card opening above it
}  // namespace

MenuPlacement placeMenu(const QRectF& a, const QSizeF& layer, const QSizeF& s, MenuSide side, bool alignTrailing,
                        bool matchWidth, qreal minWidth) {
    const qreal W = layer.width();
    const qreal H = layer.height();
    const qreal w = std::max(matchWidth ? a.width() : minWidth, s.width());
    const qreal h = std::min(H - 16, s.height());

    qreal x = 0;
    if (side == MenuSide::right) {
        x = std::min(a.right() + kMargin, W - w - kMargin);
    } else {
        const qreal t = alignTrailing ? a.right() - w : a.left();
        // The leading margin is applied first, so a card wider than the
        // window keeps its trailing margin and gives up the leading one.
        x = std::min(std::max(t, kMargin), W - w - kMargin);
    }

    qreal y = 0;
    switch (side) {
        case MenuSide::below:
            y = a.bottom() + kGapBelow;
            if (y + h > H - kMargin) y = std::max(a.top() - kGapBelow - h, kMargin);
            break;
        case MenuSide::above:
            y = a.top() - kGapAbove - h;
            if (y < kMargin) y = std::min(a.bottom() + kGapBelow, H - h - kMargin);
            break;
        case MenuSide::right:
            y = std::min(std::max(a.top(), kMargin), H - h - kMargin);
            break;
    }
    return {QPointF(x, y), w, h};
}

}  // namespace tavlen
