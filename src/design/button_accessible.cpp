/*
 * Presents a ShellButton to assistive technology through Qt's accessibility interface. Role,
 * checked, expanded and pending values are read from the button at each query, so no copy here can
 * go stale. Presses requested by a client end in the button's own click().
 */
#include "design/button_accessible.h"

#include "design/shell_button.h"

namespace tavlen {

ButtonAccessible::ButtonAccessible(ShellButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

// The cast holds because the sole constructor accepts only a ShellButton and passes it to the
// base.
ShellButton* ButtonAccessible::button() const {
    return static_cast<ShellButton*>(widget());
}

QAccessible::Role ButtonAccessible::role() const {
    return button()->accessibleRole();
}

QAccessible::State ButtonAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    const ShellButton* b = button();
    // An empty optional means the button has no on/off state and sets neither flag; a present
    // false still reports it as checkable or selectable.
    if (const auto checked = b->accessibleChecked()) {
        // A tab is selected, not checked.
        if (b->accessibleRole() == QAccessible::PageTab) {
            s.selectable = true;
            s.selected = *checked;
        } else {
            s.checkable = true;
            s.checked = *checked;
        }
    }
    // Any value, even false, marks the button as opening a popup; expanded and collapsed are then
    // exact opposites.
    if (const auto expanded = b->accessibleExpanded()) {
        s.expandable = true;
        s.expanded = *expanded;
        s.collapsed = !*expanded;
        s.hasPopup = true;
    }
    s.pressed = b->isDown();
    // A button waiting on its request keeps the focus but cannot be pressed.
    if (b->pending()) {
        s.busy = true;
        s.disabled = true;
    }
    return s;
}

QString ButtonAccessible::text(QAccessible::Text t) const {
    const ShellButton* b = button();
    switch (t) {
        case QAccessible::Name: {
            if (!b->accessibleName().isEmpty()) return b->accessibleName();
            return b->toolTip();
        }
        case QAccessible::Description:
            if (!b->accessibleDescription().isEmpty()) return b->accessibleDescription();
            // Without an accessible name the tooltip already serves as the name, so it is not
            // given again as the description.
            return b->toolTip() != text(QAccessible::Name) ? b->toolTip() : QString();
        default:
            return QAccessibleWidget::text(t);
    }
}

QStringList ButtonAccessible::actionNames() const {
    QStringList names;
    // A group built on the button base (a card with nothing to press) only
    // holds its controls.
    if (widget()->isEnabled() && !button()->pending() && button()->accessibleRole() != QAccessible::Grouping) {
        names << pressAction();
        if (button()->accessibleExpanded()) names << showMenuAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void ButtonAccessible::doAction(const QString& name) {
    // Checked again at the time of the call, since a client may use a name from a list it fetched
    // before the button became disabled or pending.
    if (!widget()->isEnabled() || button()->pending() || !actionNames().contains(name)) return;
    if (name == pressAction() || name == showMenuAction())
        button()->click();
    else
        QAccessibleWidget::doAction(name);
}

QStringList ButtonAccessible::keyBindingsForAction(const QString& name) const {
    if (name == pressAction()) return {QStringLiteral("Space"), QStringLiteral("Return")};
    return QAccessibleWidget::keyBindingsForAction(name);
}

}  // namespace tavlen
