#pragma once
#include <QWidget>

namespace tavlen {

class Store;
class Menus;
class MenuButton;

// The 60-point strip that a collapsed sidebar leaves: new chat, library and
// extensions at the top; the account button and the button that shows the
// sidebar again at the bottom.
class Rail : public QWidget {
    Q_OBJECT
public:
    Rail(Store& store, Menus& menus, QWidget* parent = nullptr);
    // The account button at the foot of the rail: the avatar, opening the
    // account menu to its right.
    MenuButton* accountButton() const { return account_; }

private:
    MenuButton* account_;
};

}  // namespace tavlen
