#pragma once
#include <QAccessibleWidget>

#include "design/accessible_children.h"

namespace tavlen {

class SessionList;

// The import sheet's session list as assistive technology sees it: a list of
// check boxes, one per painted row, named by the row's title with its date
// and size as the description, checked when ticked, focused where the
// keyboard is; each can be toggled.
class SessionListAccessible : public QAccessibleWidget {
public:
    explicit SessionListAccessible(SessionList* list);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // Installs the factory that gives every session list this interface.
    static void install();

private:
    SessionList* list() const;
    AccessibleChildren<int> children_;
};

}  // namespace tavlen
