/*
 * Arranges a widget's shown cells in rows of equal columns. The window's width proposes a column
 * count, which drops while a column would be narrower than the widest minimum width among the
 * cells of this grid and its peers. One pass serves both measuring and placing, so the two follow
 * the same rules. A breakpoint event invalidates the layout, because the count depends on the
 * window and not on the grid's own size.
 */
#include "design/auto_grid.h"

#include <QEvent>
#include <QLayout>
#include <cmath>

#include "design/breakpoints.h"
#include "design/height_follower.h"

namespace tavlen {

namespace {

// Owns the items but not the widgets in them. It must stay the grid's installed layout, since
// AutoGrid casts layout() to this type unchecked.
class GridLayout : public QLayout {
public:
    explicit GridLayout(AutoGrid* grid) : QLayout(grid), grid_(grid) { setContentsMargins(0, 0, 0, 0); }
    ~GridLayout() override {
        while (auto* i = takeAt(0)) delete i;
    }
    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < items_.size() ? items_[i] : nullptr; }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return int(std::ceil(place(QRect(0, 0, w, 0), false))); }
    QSize sizeHint() const override {
        const int w = 800;
        return QSize(w, heightForWidth(w));
    }
    QSize minimumSize() const override { return QSize(0, 0); }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        place(r, true);
    }

    // The widest least width of a shown cell.
    qreal least() const {
        qreal out = 0;
        for (QLayoutItem* it : items_)
            if (!it->isEmpty()) out = qMax<qreal>(out, it->minimumSize().width());
        return out;
    }

private:
    // Returns the height of all rows and moves cells only when apply is true. With a width of
    // 1000, a gap of 20 and a count of 3, a column is (1000 - 40) / 3 = 320 wide; if the least
    // column is 350, n drops to 2 and columns become 490 wide. At n = 1 the search ends even if a
    // cell needs more.
    qreal place(const QRect& r, bool apply) const {
        QList<QLayoutItem*> visible;
        for (QLayoutItem* it : items_)
            if (!it->isEmpty()) visible.append(it);
        const qreal least = grid_->leastColumn();
        const qreal gap = grid_->spacing();
        auto columnWidth = [&](int n) { return qMax<qreal>(0, (r.width() - gap * (n - 1)) / n); };
        // The window's width gives the count; a column narrower than a cell
        // can be (a text it must show whole) is given up.
        int n = grid_->columns();
        while (n > 1 && columnWidth(n) < least) --n;
        const qreal colW = columnWidth(n);
        qreal y = r.top();
        qreal total = 0;
        for (int row = 0; row * n < visible.size(); ++row) {
            qreal rowH = 0;
            for (int c = 0; c < n && row * n + c < visible.size(); ++c) {
                QLayoutItem* it = visible[row * n + c];
                const bool fill = it->expandingDirections() & Qt::Horizontal;
                const qreal w = fill ? colW : qMin<qreal>(colW, it->sizeHint().width());
                // int(w) rounds down and the rounded edges below are never closer together than
                // that, so a cell is not placed narrower than it was measured.
                const qreal h = it->hasHeightForWidth() ? it->heightForWidth(int(w)) : it->sizeHint().height();
                rowH = qMax(rowH, h);
                if (apply) {
                    // Both edges are rounded, so a cell ends where its column
                    // does and never a pixel past the grid.
                    const qreal x = r.left() + c * (colW + gap) + (colW - w) / 2;
                    const int left = int(std::round(x)), right = int(std::round(x + w));
                    it->setGeometry(QRect(left, int(std::round(y)), right - left, int(std::round(h))));
                }
            }
            // Gaps count only between rows: heights 100 and 80 with a gap of 20 total 200, and no
            // shown cells total 0.
            if (row > 0) total += gap;
            total += rowH;
            y += rowH + gap;
        }
        return total;
    }

    AutoGrid* grid_;
    QList<QLayoutItem*> items_;
};

}  // namespace

AutoGrid::AutoGrid(int max, qreal spacing, QWidget* parent) : QWidget(parent), max_(qMax(1, max)), spacing_(spacing) {
    new GridLayout(this);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // The page's column asks for hints at one assumed width; where fewer
    // columns fit, the grid keeps the height of all of its rows.
    HeightFollower::follow(this);
}

void AutoGrid::addWidget(QWidget* w) {
    layout()->addWidget(w);
}

void AutoGrid::share(const QList<AutoGrid*>& grids) {
    for (AutoGrid* g : grids) {
        // Cleared first, so a repeated call replaces the group instead of adding to it.
        g->peers_.clear();
        for (AutoGrid* other : grids)
            if (other != g) g->peers_.append(other);
        g->layout()->invalidate();
        g->updateGeometry();
    }
}

qreal AutoGrid::leastColumn() const {
    qreal out = static_cast<const GridLayout*>(layout())->least();
    // Peers are asked for least(), not leastColumn(): they point at each other, so the latter
    // would recurse without end. A destroyed peer reads as null and is skipped.
    for (const QPointer<AutoGrid>& p : peers_)
        if (p) out = qMax(out, static_cast<const GridLayout*>(p->layout())->least());
    return out;
}

int AutoGrid::columns(qreal width, int max) {
    max = qMax(1, max);
    if (width < Breakpoints::narrow) return 1;
    if (width < Breakpoints::large) return 2;
    // At a width of 1100, a max of 4 gives 3 columns and a max of 2 gives 2.
    if (width < Breakpoints::xlarge) return qMin(max, 3);
    return max;
}

int AutoGrid::columns() const {
    return columns(Breakpoints::of(this).width, max_);
}

bool AutoGrid::event(QEvent* e) {
    if (e->type() == Breakpoints::changeEvent()) {
        layout()->invalidate();
        updateGeometry();
    }
    return QWidget::event(e);
}

}  // namespace tavlen
