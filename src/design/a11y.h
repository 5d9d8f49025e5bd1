#pragma once
#include <QAccessible>
#include <QString>

class QWidget;

namespace tavlen {

// What assistive technology is told about the program's painted widgets.
// A plain QWidget is only a panel to a screen reader; these give the
// painted buttons their own interface (ButtonAccessible) and let any widget
// say what it is: an alert, a heading, a list, a dialog.
struct A11y {
    // Installs the interface factory; safe to call any number of times.
    static void install();
    // Gives `w` a role and, when not empty, a name. The name of a label that
    // is given none is its text.
    static void mark(QWidget* w, QAccessible::Role role, const QString& name = {});
    // The role `mark` gave, or NoRole.
    static QAccessible::Role markedRole(const QWidget* w);
    // Tells a running screen reader that an alert's text changed, so it is
    // spoken again.
    static void announce(QWidget* w);
    // Moves the focus to the next (or previous) control inside `root` that
    // Tab reaches, round from the last to the first: Tab never leaves an
    // open sheet, dialog or panel. Returns true (the Tab is used up).
    static bool trapTab(QWidget* root, bool next);
    // Whether the user's last press was the pointer's (a mouse button or a
    // touch) rather than a key. Focus that moves on its own after a click, as
    // when the focused control hides, is then no keyboard focus.
    static bool pointerLast();
    // Whether focus that arrived for `reason` is the keyboard's, so that the
    // focus ring shows. A click, or a hand-over from a panel the pointer
    // opened, is not; the window coming back keeps `was`; anything else (Tab,
    // a sheet or menu that closed, a control that hid) is the keyboard's
    // only when the user's last press was a key.
    static bool keyboardFocus(Qt::FocusReason reason, bool was);
};

}  // namespace tavlen
