#pragma once
#include <QAccessibleWidget>

#include "design/accessible_children.h"

namespace tavlen {

class ChatsList;

// The chats list as assistive technology sees it: a list whose first item
// is the header (folds the list) and then one item per chat, named by its
// title, selected when it is the open chat, focused where the keyboard is.
// The rows are painted, so they are offered here instead of as widgets.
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

private:
    ChatsList* list() const;
    AccessibleChildren<int> children_;
};

}  // namespace tavlen
