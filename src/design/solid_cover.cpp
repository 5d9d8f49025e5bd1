#include "design/solid_cover.h"

#include <QGraphicsEffect>
#include <QPointer>

#include <vector>

namespace tavlen {

namespace {

struct Marked {
    QPointer<QWidget> surface;
    std::function<QRegion()> shape;
};

std::vector<Marked>& marked() {
    static std::vector<Marked> list;
    return list;
}

// A fade or a growth draws the surface through a picture of it, at less
// than its full strength or off its place.
bool drawnStraight(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (const QGraphicsEffect* e = w->graphicsEffect(); e && e->isEnabled()) return false;
    return true;
}

}  // namespace

void SolidCover::mark(QWidget* surface, std::function<QRegion()> shape) {
    auto& list = marked();
    std::erase_if(list, [](const Marked& m) { return !m.surface; });
    list.push_back({surface, std::move(shape)});
}

bool SolidCover::stackedAbove(const QWidget* a, const QWidget* b) {
    if (!a || !b || a == b || a->window() != b->window()) return false;
    if (b->isAncestorOf(a)) return true;
    if (a->isAncestorOf(b)) return false;
    // The two branches under the nearest parent they share: its later
    // child is painted over the earlier.
    for (const QWidget* x = a; x->parentWidget(); x = x->parentWidget()) {
        const QWidget* parent = x->parentWidget();
        if (!parent->isAncestorOf(b)) continue;
        const QWidget* y = b;
        while (y->parentWidget() != parent) y = y->parentWidget();
        const QObjectList& order = parent->children();
        return order.indexOf(const_cast<QWidget*>(x)) > order.indexOf(const_cast<QWidget*>(y));
    }
    return false;
}

QRegion SolidCover::over(const QWidget* under) {
    QRegion out;
    if (!under) return out;
    const QWidget* window = under->window();
    const QPoint at = under->mapTo(window, QPoint());
    for (const Marked& m : marked()) {
        const QWidget* s = m.surface;
        if (!s || !s->isVisible() || s->window() != window || !drawnStraight(s) || !stackedAbove(s, under)) continue;
        out += m.shape().translated(s->mapTo(window, QPoint()) - at);
    }
    return out & under->rect();
}

}  // namespace tavlen
