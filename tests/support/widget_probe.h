#pragma once
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QList>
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

// Where the keyboard's item is, in the window: the focused item of a painted
// list as a reader finds it, else the widget.
inline QRect focusItemInWindow(QWidget* w) {
    QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
    QList<QWidget*> painters{w};
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) painters << area->viewport();
    for (QWidget* p : painters) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(p);
        QAccessibleInterface* item = a ? a->focusChild() : nullptr;
        if (item && item != a && item->object() != w && item->isValid() && item->rect().isValid()) {
            global = item->rect();
            break;
        }
    }
    return QRect(w->window()->mapFromGlobal(global.topLeft()), global.size());
}

// What of `w` the window shows, in the window: inside every widget around it.
inline QRect shownInWindow(QWidget* w) {
    QWidget* top = w->window();
    QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        r &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
    return r;
}

// The first shown widget of type W under `root`.
template <class W>
W* shownIn(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* hit = dynamic_cast<W*>(w); hit && w->isVisible()) return hit;
    return nullptr;
}

}  // namespace WidgetProbe
