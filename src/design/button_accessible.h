#pragma once
#include <QAccessibleWidget>

namespace tavlen {

class ShellButton;

// A painted button as assistive technology sees it: its role (button, menu
// button, check box, radio, menu item), its name, its states (disabled,
// focused, checked, pressed, expanded) and the press action, which runs the
// same path as a click.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(ShellButton* button);

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString& name) const override;

private:
    ShellButton* button() const;
};

}  // namespace tavlen
