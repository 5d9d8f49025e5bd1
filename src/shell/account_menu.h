#pragma once
#include <QWidget>

namespace tavlen {

class Store;
class Menus;
class MenuButton;

// The rows of the account menu: an optional header, the cabinet pages (wide
// windows), settings, answers, help (narrow windows), the theme switch and
// sign-out. Built once per opening.
QWidget* accountMenuItems(Store& store, Menus& menus, bool header, qreal windowWidth);

// The account button at the foot of the sidebar: avatar, name, e-mail or key
// prefix and a caret; it opens the account menu above itself.
class AccountMenu : public QWidget {
    Q_OBJECT
public:
    AccountMenu(Store& store, Menus& menus, bool big, QWidget* parent = nullptr);
    MenuButton* button() const { return button_; }
    QSize sizeHint() const override;
    // The two lines the button shows.
    static QString firstLine(const Store& store);
    static QString secondLine(const Store& store);
    // The two lines as a reader says them: the button's name.
    static QString spokenName(const Store& store);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    Store& store_;
    bool big_;
    MenuButton* button_;
};

}  // namespace tavlen
