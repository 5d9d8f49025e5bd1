#include "import/session_list_accessible.h"

#include <QPointer>

#include "import/session_list.h"

namespace tavlen {

namespace {

// One session's row: a check box.
class SessionRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SessionRowAccessible(SessionList* list, int index) : list_(list), index_(index) {}

    bool isValid() const override { return list_ && index_ < list_->rows().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const auto& s = list_->rows()[index_];
        if (t == QAccessible::Name) return SessionList::title(s);
        if (t == QAccessible::Description) return SessionList::detail(s);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!list_) return {};
        const QRect r = list_->rowRect(index_).toAlignedRect();
        return QRect(list_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) return s;
        s.focusable = true;
        s.checkable = true;
        s.focused = list_->hasFocus() && list_->current() == index_;
        s.checked = list_->picked().contains(list_->rows()[index_].url);
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (isValid() && name == toggleAction()) list_->toggle(index_);
    }

private:
    QPointer<SessionList> list_;
    int index_;
};

QAccessibleInterface* sessionListFactory(const QString&, QObject* object) {
    if (auto* list = qobject_cast<SessionList*>(object)) return new SessionListAccessible(list);
    return nullptr;
}

}  // namespace

SessionListAccessible::SessionListAccessible(SessionList* list) : QAccessibleWidget(list, QAccessible::List) {}

void SessionListAccessible::install() {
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
    return key && *key < childCount() ? *key : -1;
}

QAccessibleInterface* SessionListAccessible::childAt(int x, int y) const {
    const int row = list()->rowAt(list()->mapFromGlobal(QPoint(x, y)));
    return row >= 0 ? child(row) : nullptr;
}

QAccessibleInterface* SessionListAccessible::focusChild() const {
    return list()->hasFocus() && childCount() > 0 ? child(list()->current()) : nullptr;
}

}  // namespace tavlen
