/*
 * Arranges cards in equal columns and sets its own minimum height to fit the rows. The window's
 * width proposes the column count and the cards' minimum widths can lower it. Resizes, breakpoint
 * changes and layout requests from children all lead back to place(), which also does the
 * measuring for the size hints.
 */
#include "extensions/ext_grid.h"

#include <QEvent>
#include <cmath>

#include "design/breakpoints.h"

namespace tavlen {

ExtGrid::ExtGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void ExtGrid::addWidget(QWidget* w) {
    w->setParent(this);
    cells_ << w;
    // setParent hides a widget, so a card has to be shown again explicitly.
    w->show();
    updateGeometry();
}

int ExtGrid::columns(qreal windowWidth) {
    return windowWidth < kTwo ? 1 : windowWidth < kThree ? 2 : 3;
}

int ExtGrid::columns() const {
    return columns(Breakpoints::of(this).width);
}

qreal ExtGrid::place(qreal width, bool apply) const {
    // The window's width gives the count; a column narrower than a card can
    // be (a word of its texts) is given up.
    qreal least = 0;
    for (QWidget* w : cells_) least = qMax<qreal>(least, w->minimumSizeHint().width());
    // The gaps come off before dividing: at width 800, two columns get (800 - 12) / 2 = 394 and
    // three get (800 - 24) / 3, about 258.67.
    auto columnWidth = [&](int n) { return qMax<qreal>(0, (width - kGap * (n - 1)) / n); };
    int n = columns();
    while (n > 1 && columnWidth(n) < least) --n;
    const qreal colW = columnWidth(n);
    qreal y = 0;
    for (int row = 0; row * n < cells_.size(); ++row) {
        qreal rowH = 0;
        for (int c = 0; c < n && row * n + c < cells_.size(); ++c) {
            QWidget* w = cells_[row * n + c];
            const qreal h = w->hasHeightForWidth() ? w->heightForWidth(int(colW)) : w->sizeHint().height();
            rowH = qMax(rowH, h);
            if (apply) {
                // Both edges are rounded from the exact position, so errors do not add up: three
                // columns in 800 span 0 to 259, 271 to 529 and 541 to 800.
                const int x0 = int(std::round(c * (colW + kGap)));
                const int x1 = int(std::round(c * (colW + kGap) + colW));
                w->setGeometry(x0, int(std::round(y)), x1 - x0, int(std::ceil(h)));
            }
        }
        y += rowH + kGap;
    }
    // The loop adds a gap after the last row too, which is taken off here.
    return cells_.isEmpty() ? 0 : y - kGap;
}

int ExtGrid::heightForWidth(int w) const {
    return int(std::ceil(place(w, false)));
}

QSize ExtGrid::sizeHint() const {
    return QSize(800, heightForWidth(800));
}

QSize ExtGrid::minimumSizeHint() const {
    return QSize(0, width() > 0 ? heightForWidth(width()) : 0);
}

void ExtGrid::resizeEvent(QResizeEvent*) {
    place(width(), true);
    const int h = heightForWidth(width());
    if (minimumHeight() != h) setMinimumHeight(h);
}

bool ExtGrid::event(QEvent* e) {
    // With no QLayout installed, a visible card whose size hint changes reaches the grid as a
    // LayoutRequest, so that has to place the cards and renew the minimum height as well.
    if (e->type() == Breakpoints::changeEvent() || e->type() == QEvent::LayoutRequest) {
        place(width(), true);
        const int h = heightForWidth(width());
        if (minimumHeight() != h) setMinimumHeight(h);
        updateGeometry();
    }
    return QWidget::event(e);
}

}  // namespace tavlen
