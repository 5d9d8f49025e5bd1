/*
 * Presents the painted rows of a session list to assistive technology as child check boxes. Qt
 * asks the installed factory for a list's interface, and that interface hands out one row object
 * per index. Row objects store only the index and read the list at each query, so they describe
 * whatever session stands there now.
 */
#include "import/session_list_accessible.h"

#include "design/painted_item_accessible.h"
#include "import/session_list.h"

namespace tavlen {

namespace {

// One session's row: a check box.
class SessionRowAccessible : public PaintedItemAccessible<SessionList> {
public:
    SessionRowAccessible(SessionList* list, int index) : PaintedItemAccessible(list, toggleAction()), index_(index) {}

    // A client may still hold this row after setSessions() shortened the list: index 7 is invalid
    // once five rows remain.
    bool isValid() const override { return owner_ && index_ < owner_->rows().size(); }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const auto& s = owner_->rows()[index_];
        if (t == QAccessible::Name) return SessionList::title(s);
        if (t == QAccessible::Description) return SessionList::detail(s);
        return {};
    }
    QRect rect() const override {
        if (!owner_) return {};
        // Rounded outwards to whole pixels, then moved to screen coordinates, which accessibility
        // clients expect.
        const QRect r = owner_->rowRect(index_).toAlignedRect();
        return QRect(owner_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) return s;
        s.focusable = true;
        s.checkable = true;
        s.focused = owner_->hasFocus() && owner_->current() == index_;
        s.checked = owner_->picked().contains(owner_->rows()[index_].url);
        return s;
    }

private:
    void act() override {
        // Goes through the list's own toggle(), so the current row and the owner's callback follow
        // as after a click.
        if (isValid()) owner_->toggle(index_);
    }

    int index_;
};

QAccessibleInterface* sessionListFactory(const QString&, QObject* object) {
    // Null tells Qt that this factory does not handle the object.
    if (auto* list = qobject_cast<SessionList*>(object)) return new SessionListAccessible(list);
    return nullptr;
}

}  // namespace

SessionListAccessible::SessionListAccessible(SessionList* list) : QAccessibleWidget(list, QAccessible::List) {}

void SessionListAccessible::install() {
    // The static initializer runs once, however many lists are constructed, so the factory is
    // registered a single time.
    static const bool once = (QAccessible::installFactory(sessionListFactory), true);
    (void)once;
}

SessionList* SessionListAccessible::list() const {
    return static_cast<SessionList*>(widget());
}

int SessionListAccessible::childCount() const {
    return int(list()->rows().size());
}

QAccessibleInterface* SessionListAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_.get(index, [&] { return new SessionRowAccessible(list(), index); });
}

int SessionListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::optional<int> key = children_.keyOf(child);
    // A remembered row past the present end is reported as no child.
    return key && *key < childCount() ? *key : -1;
}

QAccessibleInterface* SessionListAccessible::childAt(int x, int y) const {
    // Screen coordinates come in, while rowAt() works in the list's own.
    const int row = list()->rowAt(list()->mapFromGlobal(QPoint(x, y)));
    return row >= 0 ? child(row) : nullptr;
}

QAccessibleInterface* SessionListAccessible::focusChild() const {
    return list()->hasFocus() && childCount() > 0 ? child(list()->current()) : nullptr;
}

}  // namespace tavlen
