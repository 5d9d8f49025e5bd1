/*
 * Works out where a key takes the keyboard in a painted grid, then shows and announces the item it
 * reached. step only computes and keeps no state; its caller stores the new index and passes it to
 * movedTo with the item's rectangle.
 */
#include "design/painted_keys.h"

#include <QAccessible>
#include <QScrollArea>

#include "design/a11y.h"

namespace tavlen {

namespace PaintedKeys {

Step step(int key, int at, int count, const std::function<int(int, int)>& vertical) {
    Step s;
    s.handled = true;
    switch (key) {
        case Qt::Key_Left:
            // From item 0 this gives -1, which is already the answer for going past the edge, so
            // only Right needs a test.
            s.next = at - 1;
            break;
        case Qt::Key_Right:
            s.next = at + 1 < count ? at + 1 : -1;
            break;
        case Qt::Key_Up:
            s.next = vertical(at, -1);
            break;
        case Qt::Key_Down:
            s.next = vertical(at, 1);
            break;
        case Qt::Key_Home:
            s.next = 0;
            break;
        case Qt::Key_End:
            s.next = count - 1;
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            s.press = true;
            break;
        default:
            s.handled = false;
    }
    return s;
}

void movedTo(QWidget* w, int index, const QRectF& rect, int margin) {
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            const QPoint c = w->mapTo(area->widget(), rect.center().toPoint());
            // The vertical margin is measured from the item's centre: an item 40 high with a
            // margin of 8 asks for 28 pixels above and below it.
            area->ensureVisible(c.x(), c.y(), 0, int(rect.height() / 2) + margin);
            break;
        }
    if (w->hasFocus()) A11y::focusItem(w, index);
}

}  // namespace PaintedKeys

}  // namespace tavlen
