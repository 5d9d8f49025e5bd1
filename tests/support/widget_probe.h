#pragma once
#include <QAccessible>
#include <QRect>
#include <QString>
#include <QWidget>

// What a test reads of a widget as the user meets it: its name to a reader,
// whether any of it shows, the first of a kind that shows.
namespace WidgetProbe {

// The name a reader gives the widget itself.
inline QString readAs(QWidget* w) {
    QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
}

// Whether some of `w` shows in the window: inside every widget around it.
inline bool inView(QWidget* w) {
    if (!w || !w->isVisible()) return false;
    QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        r &= QRect(p->mapTo(w->window(), QPoint(0, 0)), p->size());
    return !r.isEmpty();
}

// The first shown widget of type W under `root`.
template <class W>
W* shownIn(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* hit = dynamic_cast<W*>(w); hit && w->isVisible()) return hit;
    return nullptr;
}

}  // namespace WidgetProbe
