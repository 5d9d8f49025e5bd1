#pragma once
// Input as a person gives it: every press and release goes through the
// top-level window, so Qt picks the widget under the point, grabs the mouse
// for it and propagates what it ignores, exactly as with a real mouse. Between
// press and release the event loop turns and deferred deletes run, as they
// do while a finger rests on the button.
//
//   RealInput::click(row);                  // the middle of the row
//   RealInput::click(card, QPoint(4, 4));   // a point of the widget
//   RealInput::key(window, Qt::Key_Escape);
#include <QApplication>
#include <QPoint>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace RealInput {

// One pause of a real click: posted events, then the objects that asked to go.
inline void turn() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The top-level window that shows `w`, and the point in its coordinates.
inline QWindow* windowOf(QWidget* w) {
    QWidget* top = w->window();
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}
inline QPoint inWindow(QWidget* w, QPoint local) {
    return w->mapTo(w->window(), local);
}

inline void pressAt(QWidget* top, QPoint windowPos, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseMove(windowOf(top), windowPos);
    QTest::mousePress(windowOf(top), button, {}, windowPos);
}
inline void releaseAt(QWidget* top, QPoint windowPos, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(windowOf(top), button, {}, windowPos);
}

// Scrolls every scroll area that holds `w` until `part` of it is in view,
// as a person scrolls to what they mean to click.
inline void scrollTo(QWidget* w, QRect part) {
    for (QWidget* a = w->parentWidget(); a; a = a->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(a); area && area->widget()) {
            const QPoint at = w->mapTo(area->widget(), part.center());
            area->ensureVisible(at.x(), at.y(), part.width() / 2, part.height() / 2);
        }
    turn();
}

// Press, a turn of the loop, release, a turn of the loop: at `local` of `w`
// (its middle when not given), delivered to whatever lies there.
inline void click(QWidget* w, QPoint local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton) {
    if (local == QPoint(-1, -1)) local = w->rect().center();
    QWidget* top = w->window();
    const QPoint at = inWindow(w, local);
    pressAt(top, at, button);
    turn();
    releaseAt(top, at, button);
    turn();
}

// A press alone, for tests that look at the state while the button is held.
inline void press(QWidget* w, QPoint local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton) {
    if (local == QPoint(-1, -1)) local = w->rect().center();
    pressAt(w->window(), inWindow(w, local), button);
    turn();
}
inline void release(QWidget* w, QPoint local = QPoint(-1, -1), Qt::MouseButton button = Qt::LeftButton) {
    if (local == QPoint(-1, -1)) local = w->rect().center();
    releaseAt(w->window(), inWindow(w, local), button);
    turn();
}

// A key pressed and released on the window, reaching the focus widget.
// The window is taken before the press: the key may close, and the turn
// delete, the very widget that was given (Escape on a sheet).
inline void key(QWidget* anyInWindow, Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    QPointer<QWindow> window = windowOf(anyInWindow);
    QTest::keyPress(window, k, mods);
    turn();
    if (window) QTest::keyRelease(window, k, mods);
    turn();
}

}  // namespace RealInput
