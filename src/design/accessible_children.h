#pragma once
#include <QAccessible>
#include <QHash>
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
