#pragma once
#include "design/keyed_list_accessible.h"
#include "design/pill_flow.h"

namespace tavlen {

// A painted row of pills as assistive technology sees it: a list of check
// boxes, one per pill, named by its title, described by its value, checked
// while active, focused where the keyboard is, with the press action. Each
// item stands for its pill's key, not for a place in the row.
class PillFlowAccessible : public KeyedListAccessible<PillFlow, &PillFlow::pillAt> {
public:
    using KeyedListAccessible::KeyedListAccessible;

    // Installs the factory that gives every pill flow this interface.
    static void install();
    // Tells a reader which pills went and came since it last heard.
    static void changed(PillFlow* flow);
    // Tells a reader that the pills of two values changed their checked state.
    static void currentChanged(PillFlow* flow, const QString& was, const QString& now);

protected:
    QAccessibleInterface* makeItem(const QString& key) const override;
};

}  // namespace tavlen
