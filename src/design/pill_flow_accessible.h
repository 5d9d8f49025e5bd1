#pragma once
#include <QAccessibleWidget>
#include <QStringList>

#include "design/accessible_children.h"

namespace tavlen {

class PillFlow;

// A painted row of pills as assistive technology sees it: a list of check
// boxes, one per pill, named by its title, described by its value, checked
// while active, focused where the keyboard is, with the press action. Each
// item stands for its pill's key, not for a place in the row.
class PillFlowAccessible : public QAccessibleWidget {
public:
    explicit PillFlowAccessible(PillFlow* flow);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // Installs the factory that gives every pill flow this interface.
    static void install();
    // Tells a reader which pills went and came since it last heard.
    static void changed(PillFlow* flow);
    // Tells a reader that the pills of two values changed their checked state.
    static void currentChanged(PillFlow* flow, const QString& was, const QString& now);

private:
    PillFlow* flow() const;

    AccessibleChildren<QString> children_;
    // The pills' keys as a reader last heard of them.
    QStringList told_;
};

}  // namespace tavlen
