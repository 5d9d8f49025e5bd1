#pragma once
#include <QWidget>

class QScrollArea;

namespace tavlen {

class Store;
class Menus;
class ChatsList;

// What the sidebar column shows: the wordmark with the hide or close button,
// a scrolling column with new chat, library, extensions, the cabinet groups
// (in the menu sheet only) and the chats list, and the account button at the
// foot.
class SidebarContent : public QWidget {
    Q_OBJECT
public:
    SidebarContent(Store& store, Menus& menus, bool sheet, QWidget* parent = nullptr);
    ChatsList* chatsList() const { return chats_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent*) override;

private:
    bool big() const;
    void rebuild();

    Store& store_;
    Menus& menus_;
    bool sheet_;
    QScrollArea* scroll_ = nullptr;
    ChatsList* chats_ = nullptr;
    QWidget* header_ = nullptr;
    bool builtBig_ = false;
};

}  // namespace tavlen
