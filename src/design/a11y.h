#pragma once
#include <QAccessible>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace tavlen {

// A widget that paints a text of its own (runs of several styles, a line
// laid out by hand) implements this; marked as static text, it is read by
// that text unless it was given a name.
class ReaderText {
public:
    virtual ~ReaderText() = default;
    virtual QString readerText() const = 0;
    // Tells a running reader that `w`'s text changed.
    static void changed(QWidget* w);
};

// What assistive technology is told about the program's painted widgets.
// A plain QWidget is only a panel to a screen reader; these give the
// painted buttons their own interface (ButtonAccessible) and let any widget
// say what it is: an alert, a heading, a list, a dialog.
struct A11y {
    // Installs the interface factory; safe to call any number of times.
    static void install();
    // The name of a control repeated on every row of a list: what it does,
    // then the row it does it to.
    static QString inRow(const QString& action, const QString& row);
    // Gives `w` a role and, when not empty, a name. The name of a label that
    // is given none is its text.
    static void mark(QWidget* w, QAccessible::Role role, const QString& name = {});
    // The role `mark` gave, or NoRole.
    static QAccessible::Role markedRole(const QWidget* w);
    // Says of a marked widget that opens and closes something whether it is
    // open now.
    static void setExpanded(QWidget* w, bool open);
    // Says of a plain widget that holds the focus while what it will show is
    // on its way (a screen built anew, its list not back yet) that it waits:
    // it reads as `name`, and busy, until it is given an empty one, so a
    // reader the focus arrives at it hears what it is. It keeps its role.
    static void setWaiting(QWidget* w, const QString& name);
    // Tells a running screen reader that an alert's text changed, so it is
    // spoken again.
    static void announce(QWidget* w);
    // Moves the focus to the next (or previous) control inside `root` that
    // Tab reaches, in the order of the screen, round from the last to the
    // first: Tab never leaves an open sheet, dialog or panel. Returns true
    // (the Tab is used up).
    static bool trapTab(QWidget* root, bool next);
    // The controls under `root` that Tab reaches now, in the order a reader
    // of the screen meets them: line by line from the top, each line from
    // the left, and everything inside a block before the block beside it.
    static QList<QWidget*> screenOrder(QWidget* root);
    // Moves the focus to the next (or previous) control under `root` in the
    // order of the screen, round from the last to the first; `root` calls it
    // from its focusNextPrevChild, so a control that steps through items of
    // its own (the transcript) or an overlay that keeps Tab inside answers
    // first. The order is built when the controls under `root` change (shown,
    // hidden, added, removed, enabled), never before each key. Returns false
    // when nothing under `root` takes Tab.
    static bool tabInScreenOrder(QWidget* root, bool next);
    // Where the focused item of `w` is painted, in `w`'s coordinates: the
    // item a painted list, grid or transcript has the keyboard on, or the
    // whole of `w` when it has none.
    static QRect focusItemRect(QWidget* w);
    // Scrolls every scroll area around `w` so that its focused item shows.
    static void showFocusItem(QWidget* w);
    // Tells a reader that the focus is on item `child` of `w` (a painted
    // list, or the viewport of one). Qt tells of the list itself only after
    // the list's focus-in: an item told from there goes out on the next turn
    // of the event loop, after the list, so the reader ends on the item.
    static void focusItem(QWidget* w, int child);
    // Whether a reader listens: a screen reader runs, or a test listens in
    // its place (hearForTests).
    static bool readerOn();
    // Tests run with no reader (nor a bus to one): `heard` is told of each
    // item focusItem tells a reader of, when it would tell it, until it is
    // given an empty function.
    static void hearForTests(std::function<void(QWidget* list, int child)> heard);
    // Whether the user's last press was the pointer's (a mouse button or a
    // touch) rather than a key. Focus that moves on its own after a click, as
    // when the focused control hides, is then no keyboard focus.
    static bool pointerLast();
    // The control the user acts from now: the one a click is landing on
    // (a button takes no focus from the pointer, so the focus is still
    // wherever it was before the click), else the focus. A layer that
    // opens remembers it to give the focus back when it closes.
    static QWidget* opener();
    // The control the user's last click landed on, however long ago, while
    // no key was pressed since; else nothing. An action a click started
    // that builds the screen again when its request is done puts the
    // keyboard there.
    static QWidget* clicked();
    // Whether focus that arrived for `reason` is the keyboard's, so that the
    // focus ring shows. A click, or a hand-over from a panel the pointer
    // opened, is not; the window coming back keeps `was`; anything else (Tab,
    // a sheet or menu that closed, a control that hid) is the keyboard's
    // only when the user's last press was a key.
    static bool keyboardFocus(Qt::FocusReason reason, bool was);
};

}  // namespace tavlen
