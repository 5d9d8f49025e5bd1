#pragma once
#include <QAccessibleWidget>
#include <QStringList>
#include <functional>

#include "design/accessible_children.h"
#include "design/painted_item_accessible.h"

namespace tavlen {

// A painted list whose items are known by a key (the models page's cards,
// a row of pills) as assistive technology sees it: a list with one child
// per item, kept by key, so a reader that holds an item keeps it while
// others come and go around it. The owner gives count(), keyOf(index),
// indexOf(key), keyIndex() (where the keyboard is, or -1) and `At`, its hit
// test in its own coordinates; a subclass makes the items.
template <class Owner, int (Owner::*At)(const QPointF&) const>
class KeyedListAccessible : public QAccessibleWidget {
public:
    explicit KeyedListAccessible(Owner* owner) : QAccessibleWidget(owner, QAccessible::List), told_(keys(owner)) {
        owner->setProperty(kSeen, true);
    }

    int childCount() const override { return owner()->count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        const QString key = owner()->keyOf(index);
        return children_.get(key, [&] { return makeItem(key); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::optional<QString> key = children_.keyOf(child);
        return key ? owner()->indexOf(*key) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const int index = (owner()->*At)(QPointF(owner()->mapFromGlobal(QPoint(x, y))));
        return index >= 0 ? child(index) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return owner()->hasFocus() && owner()->keyIndex() >= 0 ? child(owner()->keyIndex()) : nullptr;
    }

    // The list's interface once a reader has asked for it, else null: before
    // that nobody holds anything to be told about.
    static KeyedListAccessible* seen(Owner* owner) {
        if (!owner || !QAccessible::isActive() || !owner->property(kSeen).toBool()) return nullptr;
        return dynamic_cast<KeyedListAccessible*>(QAccessible::queryAccessibleInterface(owner));
    }
    // Tells a reader which items went and which came since it last heard.
    void tellItemsChanged() {
        const QStringList now = keys(owner());
        children_.tellChanges(told_, now, [this](qsizetype i) { return child(int(i)); });
        told_ = now;
    }
    // Tells a reader that the items at the places `changedAt` picks changed
    // the states in `changes` (and their names, when `renamed`).
    void tellChanged(const std::function<bool(int)>& changedAt, QAccessible::State changes, bool renamed) {
        for (int i = 0; i < owner()->count(); ++i)
            if (changedAt(i)) children_.tellChanged(owner()->keyOf(i), changes, renamed);
    }

protected:
    Owner* owner() const { return static_cast<Owner*>(widget()); }
    virtual QAccessibleInterface* makeItem(const QString& key) const = 0;

private:
    static constexpr const char* kSeen = "tavlenKeyedListReaderSeen";

    static QStringList keys(const Owner* owner) {
        QStringList out;
        out.reserve(owner->count());
        for (int i = 0; i < owner->count(); ++i) out << owner->keyOf(i);
        return out;
    }

    AccessibleChildren<QString> children_;
    // The items' keys as a reader last heard of them.
    QStringList told_;
};

// One item of such a list, wherever the list shows it now: placed by
// `RectOf` (in the owner's coordinates), focusable, focused where the
// keyboard is, with the press action. A subclass names it, gives its role
// and the rest of its state, and says what a press does.
template <class Owner, QRectF (Owner::*RectOf)(int) const>
class KeyedItemAccessible : public PaintedItemAccessible<Owner> {
public:
    KeyedItemAccessible(Owner* owner, QString key)
        : PaintedItemAccessible<Owner>(owner, QAccessibleActionInterface::pressAction()), key_(std::move(key)) {}

    bool isValid() const override { return index() >= 0; }
    QRect rect() const override {
        const int i = index();
        if (i < 0) return {};
        const QRect local = (this->owner_->*RectOf)(i).toAlignedRect();
        return QRect(this->owner_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const int i = index();
        if (i < 0) {
            s.invisible = true;
            return s;
        }
        s.focusable = true;
        s.focused = this->owner_->hasFocus() && this->owner_->keyIndex() == i;
        addState(i, s);
        return s;
    }

protected:
    // The item's place in the list now, or -1 once it is gone.
    int index() const { return this->owner_ ? this->owner_->indexOf(key_) : -1; }
    virtual void addState(int index, QAccessible::State& s) const = 0;

private:
    QString key_;
};

}  // namespace tavlen
