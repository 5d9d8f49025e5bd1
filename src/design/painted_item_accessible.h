#pragma once
#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace tavlen {

// The accessible interface of one item a widget of type W paints itself (a
// row, a message, a small button): it has no children and no object of its
// own, its text cannot be set, and its parent is the interface of the
// widget it is painted into. With an action name it offers that one action,
// which `act` carries out. Subclasses say what the item is: name, place,
// role and state.
template <class W>
class PaintedItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit PaintedItemAccessible(W* owner, QString action = {}) : owner_(owner), action_(std::move(action)) {}

    bool isValid() const override { return !owner_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return owner_ ? owner_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(host()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface && !action_.isEmpty()
                   ? static_cast<QAccessibleActionInterface*>(this)
                   : nullptr;
    }
    QStringList actionNames() const override { return action_.isEmpty() ? QStringList() : QStringList{action_}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (!action_.isEmpty() && name == action_) act();
    }

protected:
    // The widget the item is painted into: the owner, unless the owner
    // paints into a viewport of its own.
    virtual QWidget* host() const { return owner_.data(); }
    virtual void act() {}

    QPointer<W> owner_;

private:
    QString action_;
};

}  // namespace tavlen
