/*
 * Places children in lines from left to right and starts a new line when the next one would
 * overflow the width. `run` measures for `heightForWidth` and both measures and moves the children
 * for `setGeometry`, so the height announced and the height used follow the same rules. The layout
 * owns its items until `takeAt` hands them over.
 */
#include "settings/wrap_layout.h"

#include <QWidget>
#include <algorithm>
#include <vector>

namespace tavlen {

WrapLayout::WrapLayout(QWidget* parent, qreal spacing) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* WrapLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

// Null past the end is what stops the loop in the destructor, and Qt's own loops over a layout
// rely on it too.
QLayoutItem* WrapLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

int WrapLayout::run(const QRect& bounds, bool apply) const {
    struct Placed {
        QLayoutItem* item;
        QSize size;
    };
    const int gap = int(spacing_);
    // Margins can use up the whole width; at least one pixel keeps the cap on the children
    // positive.
    const int width = std::max(1, bounds.width());
    std::vector<std::vector<Placed>> lines(1);
    std::vector<int> lineWidth(1, 0), lineHeight(1, 0);
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        QSize s = item->sizeHint();
        const int least = item->minimumSize().width();
        // The ideal width is raised to the child's minimum, but the available width overrides
        // both, so no child is wider than its line.
        s.setWidth(std::min(std::max(s.width(), least), width));
        if (item->hasHeightForWidth()) s.setHeight(item->heightForWidth(s.width()));
        // With width 100 and gap 8, children 40, 40 and 30 wide break like this: 40 + 8 + 40 = 88
        // fits, 88 + 8 + 30 = 126 does not, so the third opens a new line. The check for an empty
        // line prevents a blank one at the top.
        if (!lines.back().empty() && lineWidth.back() + gap + s.width() > width) {
            lines.emplace_back();
            lineWidth.push_back(0);
            lineHeight.push_back(0);
        }
        lineWidth.back() += (lines.back().empty() ? 0 : gap) + s.width();
        lineHeight.back() = std::max(lineHeight.back(), s.height());
        lines.back().push_back({item, s});
    }
    int y = bounds.top();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        int x = bounds.left();
        for (const Placed& p : lines[i]) {
            if (apply) p.item->setGeometry(QRect(QPoint(x, y + (lineHeight[i] - p.size.height()) / 2), p.size));
            x += p.size.width() + gap;
        }
        y += lineHeight[i] + gap;
    }
    return std::max(0, y - bounds.top() - (y > bounds.top() ? gap : 0));
}

int WrapLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return run(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

// Asks for one line holding every visible child; the wrapping starts when the parent gives less.
QSize WrapLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    int w = 0, h = 0, shown = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        w += s.width() + (shown++ ? int(spacing_) : 0);
        h = std::max(h, s.height());
    }
    return QSize(w, h).grownBy(m);
}

// Only the margins count, so a parent can make the layout narrower than its widest child.
QSize WrapLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    run(rect.marginsRemoved(contentsMargins()), true);
}

}  // namespace tavlen
