#include "shell/chats_list_accessible.h"

#include <QPointer>

#include "shell/chats_list.h"

namespace tavlen {

namespace {

// One item: index -1 is the header, else a chat's row.
class ChatItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ChatItemAccessible(ChatsList* list, int index) : list_(list), index_(index) {}

    bool isValid() const override { return list_ && index_ < list_->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return list_ && t == QAccessible::Name ? list_->rowTitle(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!list_) return {};
        const QRect r = index_ < 0 ? QRect(0, 0, list_->width(), int(list_->headerHeight()))
                                   : list_->rowRect(index_).toAlignedRect();
        return QRect(list_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return index_ < 0 ? QAccessible::Button : QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!list_) return s;
        s.focusable = true;
        s.focused = list_->hasFocus() && list_->keyRow() == index_;
        if (index_ < 0) {
            s.expandable = true;
            s.expanded = list_->listOpen();
            s.collapsed = !s.expanded;
        } else {
            s.selectable = true;
            s.selected = list_->rowActive(index_);
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (list_ && name == pressAction()) list_->activate(index_);
    }

private:
    QPointer<ChatsList> list_;
    int index_;
};

QAccessibleInterface* chatsListFactory(const QString&, QObject* object) {
    if (auto* list = qobject_cast<ChatsList*>(object)) return new ChatsListAccessible(list);
    return nullptr;
}

}  // namespace

ChatsListAccessible::ChatsListAccessible(ChatsList* list) : QAccessibleWidget(list, QAccessible::List) {}

void ChatsListAccessible::install() {
    static const bool once = (QAccessible::installFactory(chatsListFactory), true);
    (void)once;
}

ChatsList* ChatsListAccessible::list() const {
    return static_cast<ChatsList*>(widget());
}

int ChatsListAccessible::childCount() const {
    return 1 + list()->rowCount();
}

QAccessibleInterface* ChatsListAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    const int row = index - 1;
    return children_.get(row, [&] { return new ChatItemAccessible(list(), row); });
}

int ChatsListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const std::optional<int> key = children_.keyOf(child);
    return key && *key + 1 < childCount() ? *key + 1 : -1;
}

QAccessibleInterface* ChatsListAccessible::childAt(int x, int y) const {
    const QPoint local = list()->mapFromGlobal(QPoint(x, y));
    if (local.y() >= 0 && local.y() < list()->headerHeight()) return child(0);
    const int row = list()->rowAt(local);
    return row >= 0 ? child(row + 1) : nullptr;
}

QAccessibleInterface* ChatsListAccessible::focusChild() const {
    return list()->hasFocus() ? child(list()->keyRow() + 1) : nullptr;
}

}  // namespace tavlen
