#include "shell/chats_list_accessible.h"

#include "design/painted_item_accessible.h"
#include "shell/chats_list.h"

namespace tavlen {

namespace {

// One item: index -1 is the header, else a chat's row.
class ChatItemAccessible : public PaintedItemAccessible<ChatsList> {
public:
    ChatItemAccessible(ChatsList* list, int index) : PaintedItemAccessible(list, pressAction()), index_(index) {}

    bool isValid() const override { return owner_ && index_ < owner_->rowCount(); }
    QString text(QAccessible::Text t) const override {
        return owner_ && t == QAccessible::Name ? owner_->rowTitle(index_) : QString();
    }
    QRect rect() const override {
        if (!owner_) return {};
        const QRect r = index_ < 0 ? QRect(0, 0, owner_->width(), int(owner_->headerHeight()))
                                   : owner_->rowRect(index_).toAlignedRect();
        return QRect(owner_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return index_ < 0 ? QAccessible::Button : QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!owner_) return s;
        s.focusable = true;
        s.focused = owner_->hasFocus() && owner_->keyRow() == index_;
        if (index_ < 0) {
            s.expandable = true;
            s.expanded = owner_->listOpen();
            s.collapsed = !s.expanded;
        } else {
            s.selectable = true;
            s.selected = owner_->rowActive(index_);
        }
        return s;
    }

private:
    void act() override {
        if (owner_) owner_->activate(index_);
    }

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
