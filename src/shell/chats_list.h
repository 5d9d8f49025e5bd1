#pragma once
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class QPainter;
#include <optional>

#include "design/anim.h"
#include "service/chat_meta.h"

namespace tavlen {

class Store;
class Menus;

// The collapsible list of the account's chats under the header "Чаты". It
// paints its rows itself and only those in view, so a list of thousands of
// chats builds no widget per chat. A row opens its chat on click, shows a
// delete button while hovered, and offers rename and delete on a secondary
// click, in the window's own pop-up menu ("Удалить" drawn as destructive);
// renaming opens RenameChatSheet. From the keyboard it is one Tab stop: Up
// and Down move between the header and the rows, Return or Space opens the
// row (or folds the list), the Menu key offers rename and delete. A screen reader sees a list with the
// header and one named item per chat (ChatsListAccessible).
class ChatsList : public QWidget {
    Q_OBJECT
public:
    ChatsList(Store& store, Menus& menus, bool big, QWidget* parent = nullptr);
    // A menu opened for one of its rows goes with the list.
    ~ChatsList() override;

    QSize sizeHint() const override;
    qreal rowHeight() const { return big_ ? 44 : 36; }
    qreal headerHeight() const { return big_ ? 36 : 28; }
    // The row under a point, or -1.
    int rowAt(const QPointF& pos) const;
    QRectF rowRect(int index) const;
    QRectF deleteRect(int index) const;
    int hoveredRow() const { return hoverRow_; }
    // Whether the open pop-up menu is the one of a row of this list.
    bool menuOpen() const;

    // The keyboard's place: -1 the header, else a row.
    int keyRow() const { return keyRow_; }
    // True while the focus is the keyboard's and the ring is drawn.
    bool focusRingShown() const { return hasFocus() && keyboardFocus_; }
    int rowCount() const;
    // What the header and the rows say, and whether a row is the open chat.
    QString rowTitle(int index) const;
    // What a row says for a chat's title (an untitled chat has a name too).
    static QString shownTitle(const QString& title);
    // The chat a row shows.
    QString rowId(int index) const;
    // A row's key: its chat's id, and for a later row of an id met before
    // (the service listed one chat twice) that id with "#1", "#2"...; and
    // the row of a key (-1 when not shown).
    QString rowKey(int index) const;
    int rowOf(const QString& key) const;
    bool rowActive(int index) const;
    bool listOpen() const;
    // Does what Return does on the header (-1) or a row.
    void activate(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void chatsChanged();
    bool active(const ChatMeta& chat) const;
    void setHover(int row, bool onDelete);
    void moveKey(int row);
    void paintFocus(QPainter& p) const;
    // The row's menu: "Переименовать", then "Удалить"; `anchor` in window coordinates.
    void openMenu(int row, const QRectF& anchor);

    Store& store_;
    QPointer<Menus> menus_;
    QUuid menuId_;
    bool big_;
    int hoverRow_ = -1;
    bool hoverDelete_ = false;
    int pressRow_ = -1;
    int keyRow_ = -1;
    bool keyboardFocus_ = false;
    // The chats as last drawn, to tell a reader what changed, and where
    // each one's row is.
    QList<ChatMeta> shown_;
    QStringList keys_;  // the rows' keys, as shown_
    QHash<QString, int> rowIndex_;
    Anim open_;
    Anim rowHover_{this, 0};
};

}  // namespace tavlen
