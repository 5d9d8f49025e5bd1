#pragma once
#include <QAccessibleWidget>
#include <QList>
#include <QString>

#include "design/accessible_children.h"
#include "service/chat_meta.h"

namespace tavlen {

class ChatsList;

// The chats list as assistive technology sees it: a list whose first item
// is the header (folds the list) and then one item per chat, named by its
// title, selected when it is the open chat, focused where the keyboard is.
// The rows are painted, so they are offered here instead of as widgets.
// Each item stands for its chat, not for a place in the list: a reader that
// holds one keeps the same chat when others come, go or move, and hears of
// a rename.
class ChatsListAccessible : public QAccessibleWidget {
public:
    explicit ChatsListAccessible(ChatsList* list);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // Installs the factory that gives every chats list this interface.
    static void install();
    // Tells a reader what changed since `before`: chats that went, came or
    // were renamed. Nothing is told before a reader has asked for the list.
    static void chatsChanged(ChatsList* list, const QList<ChatMeta>& before);

private:
    ChatsList* list() const;
    void changed(const QList<ChatMeta>& before);

    // The header under the empty key, a chat under "chat:" and its id.
    AccessibleChildren<QString> children_;
};

}  // namespace tavlen
