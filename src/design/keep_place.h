#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace tavlen {

// A list rebuilt after the user's own action (a switch, a delete, a rename)
// keeps the keyboard's place. Each control of the list carries the key of
// its item; before the rebuild the place notes which key holds the focus,
// and once the new controls are made and shown, the new control of that key
// (or, when its item is gone, the nearest one left) takes the focus before
// the old controls hide. So the focus never wanders off through the window
// on the way and a reader hears no control in between.
//
//   KeepPlace place(this);          // before anything is taken apart
//   ... make and show the new controls, each KeepPlace::key(w, id) ...
//   place.restore();                // then hide the old ones
class KeepPlace {
public:
    // Gives `w` the key it is found again by.
    static void key(QWidget* w, const QString& key);
    // The same for one of several controls of an item (its delete, its
    // rename): when the item is gone, the focus goes to the same control of
    // the nearest item left before any other control of it.
    static void key(QWidget* w, const QString& item, const QString& control);
    // The key `w` or the nearest keyed widget around it carries, if any.
    static QString keyOf(const QWidget* w);
    // The shown control under `root` that carries `key`, if any.
    static QWidget* find(QWidget* root, const QString& key);
    // Gives the focus to the shown control under `root` that carries `key`
    // (to its first control when it takes none itself), as a sheet that
    // closes gives it back to a control its list rebuilt meanwhile. Returns
    // whether there was one.
    static bool focusKeyed(QWidget* root, const QString& key, Qt::FocusReason reason);

    // A screen built anew under the keyboard's place (the store's restart
    // after a key action rebuilds the window whole) carries the place over:
    // the control of the same key takes the focus at once if the new screen
    // has it, else the focus waits on `frame` (the new screen itself, which
    // reads to a reader as loading, and busy, meanwhile) until a list under
    // it built from data takes it up. Returns whether the focus went anywhere.
    // `before` is the screen that goes: the order of its keyed controls
    // tells the nearest item left.
    static bool carry(QWidget* frame, const QWidget* from, const QWidget* before);
    // The same for a control that carries no key (a page's tab, a side row,
    // a field): the control of the same kind and name under `frame`, the
    // same one of them where `before` showed several, takes the focus if
    // the new screen shows it now. Returns whether it did.
    static bool carryTwin(QWidget* frame, const QWidget* from, const QWidget* before);
    // The control under `frame` that stands for `from` of `before` (the
    // screen it replaces): the one of the same key, else the twin that
    // carryTwin would focus. Null when `frame` shows none of them now.
    static QWidget* counterpart(QWidget* frame, const QWidget* from, const QWidget* before);
    // Called by a list once it has made its controls: a carried place goes
    // to the control of its key, else to the same control of the nearest
    // item after it, then before it, then of any item, else to `otherwise`
    // (what a list that came up empty or failed to load offers next: its
    // add field, its retry). Nothing happens when the focus has left the
    // frame meanwhile.
    static void takeUp(QWidget* scope, QWidget* otherwise = nullptr);

    explicit KeepPlace(QWidget* scope);
    // Whether the focus was on a keyed control under the scope.
    bool held() const { return !key_.isEmpty(); }
    QString heldKey() const { return key_; }
    // Focuses the new control of the noted key, else the nearest noted key
    // after it that is still shown, else the nearest before it, else
    // `otherwise` (the control that follows a list left empty, its add
    // button). Does nothing when the focus was elsewhere, or has moved on in
    // the meantime.
    void restore(QWidget* otherwise = nullptr);

private:
    // The new control of `key`: the `nth` of them where one list shows
    // several items of one key (an id the service sent twice), else the
    // last of them.
    QWidget* fresh(const QString& key, int nth = 0) const;

    QPointer<QWidget> scope_;
    QPointer<QWidget> was_;
    QString key_;
    int nth_ = 0;  // which control of key_ held the focus, when several carry it
    QStringList order_;
    QStringList controls_;
    QList<QPointer<QWidget>> old_;
};

}  // namespace tavlen
