#pragma once
#include <QAccessible>
#include <QHash>
#include <QList>
#include <QSet>
#include <functional>
#include <limits>
#include <optional>

namespace tavlen {

// The accessible interfaces of a painted list's items: made on the first ask,
// registered with Qt, kept by key (a row, an id) and deleted with the list's
// own interface. A key that has no live interface any more gets a new one.
// Where keys come and go (buttons of rows long gone), `most` bounds how many
// are kept: past it, all are let go before a new one is made.
template <class Key>
class AccessibleChildren {
public:
    AccessibleChildren() = default;
    AccessibleChildren(const AccessibleChildren&) = delete;
    AccessibleChildren& operator=(const AccessibleChildren&) = delete;
    ~AccessibleChildren() {
        for (QAccessible::Id id : std::as_const(ids_)) QAccessible::deleteAccessibleInterface(id);
    }

    QAccessibleInterface* get(const Key& key, const std::function<QAccessibleInterface*()>& make,
                              qsizetype most = std::numeric_limits<qsizetype>::max()) const {
        if (auto it = ids_.constFind(key); it != ids_.constEnd())
            if (QAccessibleInterface* existing = QAccessible::accessibleInterface(*it)) return existing;
        if (ids_.size() > most) {
            for (QAccessible::Id id : std::as_const(ids_)) QAccessible::deleteAccessibleInterface(id);
            ids_.clear();
        }
        QAccessibleInterface* made = make();
        ids_.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // The live interface made under `key`, or null; makes none.
    QAccessibleInterface* existing(const Key& key) const {
        const auto it = ids_.constFind(key);
        return it == ids_.constEnd() ? nullptr : QAccessible::accessibleInterface(*it);
    }

    // Lets the interface made under `key` go (its item went for good).
    void drop(const Key& key) {
        const auto it = ids_.constFind(key);
        if (it == ids_.constEnd()) return;
        QAccessible::deleteAccessibleInterface(*it);
        ids_.remove(key);
    }

    // Tells a reader which items went and which came when the keys shown
    // went from `before` to `now`, and lets the interfaces of those that
    // went go. The ones that went are told first, so that the places told
    // for the new ones hold when the reader applies them in order; `child`
    // gives the interface of the item at a place of `now`.
    void tellChanges(const QList<Key>& before, const QList<Key>& now,
                     const std::function<QAccessibleInterface*(qsizetype)>& child) {
        const QSet<Key> kept(now.begin(), now.end());
        const QSet<Key> had(before.begin(), before.end());
        for (const Key& key : before) {
            if (kept.contains(key)) continue;
            if (QAccessibleInterface* item = existing(key)) {
                QAccessibleEvent gone(item, QAccessible::ObjectDestroyed);
                QAccessible::updateAccessibility(&gone);
            }
            drop(key);
        }
        for (qsizetype i = 0; i < now.size(); ++i)
            if (!had.contains(now[i])) {
                QAccessibleEvent created(child(i), QAccessible::ObjectCreated);
                QAccessible::updateAccessibility(&created);
            }
    }

    // Tells a reader that the item made under `key`, if a reader holds it,
    // changed the states in `changes` (and its name, when `renamed`).
    void tellChanged(const Key& key, QAccessible::State changes, bool renamed) const {
        QAccessibleInterface* item = existing(key);
        if (!item) return;
        if (renamed) {
            QAccessibleEvent name(item, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&name);
        }
        QAccessibleStateChangeEvent state(item, changes);
        QAccessible::updateAccessibility(&state);
    }

    // The key `child` was made under, if it is one of these.
    std::optional<Key> keyOf(const QAccessibleInterface* child) const {
        for (auto it = ids_.constBegin(); it != ids_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(*it) == child) return it.key();
        return std::nullopt;
    }

private:
    mutable QHash<Key, QAccessible::Id> ids_;
};

}  // namespace tavlen
