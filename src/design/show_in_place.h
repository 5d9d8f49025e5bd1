#pragma once
#include <QWidget>

namespace tavlen {

// Shows or hides `w` inside its parent. A widget not yet placed in one is
// only hidden: shown, it would open as a window of its own for a moment and
// take the activation from the program's window.
inline void showInPlace(QWidget* w, bool on) {
    if (w->parentWidget() || !on) w->setVisible(on);
}

}  // namespace tavlen
