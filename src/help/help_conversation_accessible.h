#pragma once
#include <QAccessibleWidget>

#include "design/accessible_children.h"

namespace tavlen {

class HelpConversation;

// The help conversation as assistive technology sees it: a list with one
// item per message, whose text is what a reader says (the user's words as
// typed, the answer without its Markdown marks), and one more for the reply
// under way. The rows are painted, so they are offered here; before the
// first message, the greeting with its starter questions.
class HelpConversationAccessible : public QAccessibleWidget {
public:
    explicit HelpConversationAccessible(HelpConversation* list);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    // Installs the factory that gives every help conversation this interface.
    static void install();

private:
    HelpConversation* list() const;
    int itemCount() const;
    bool emptyShown() const;
    AccessibleChildren<int> children_;
};

}  // namespace tavlen
