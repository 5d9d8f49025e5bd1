#pragma once
#include <QObject>
#include <optional>

#include "design/menu_request.h"

namespace tavlen {

// The window's one open pop-up menu. Created by the root view; every menu
// button, the menu layer and the rows of an open menu share it.
class Menus : public QObject {
    Q_OBJECT
public:
    explicit Menus(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<MenuRequest>& current() const { return current_; }
    // Opens `request`, replacing any open menu (its card fades as the new one enters).
    void open(MenuRequest request);
    // Every close the user makes: the card fades out.
    void close();
    // Clears the menu at once, with no fade: a sign-in or sign-out leaves no
    // menu behind.
    void reset();

Q_SIGNALS:
    // `animated` is false only for reset().
    void currentChanged(bool animated);

private:
    std::optional<MenuRequest> current_;
};

}  // namespace tavlen
