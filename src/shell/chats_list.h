#pragma once
#include <QWidget>

class QPainter;
#include <optional>

#include "design/anim.h"
#include "service/chat_meta.h"

class QDialog;

namespace tavlen {

class Store;

// The collapsible list of the account's chats under the header "Чаты". It
// paints its rows itself and only those in view, so a list of thousands of
// chats builds no widget per chat. A row opens its chat on click, shows a
// delete button while hovered, and offers rename and delete on a secondary
// click. From the keyboard it is one Tab stop: Up and Down move between the
// header and the rows, Return or Space opens the row (or folds the list), the
// Menu key offers rename and delete. A screen reader sees a list with the
// header and one named item per chat (ChatsListAccessible).
class ChatsList : public QWidget {
    Q_OBJECT
public:
    ChatsList(Store& store, bool big, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    qreal rowHeight() const { return big_ ? 44 : 36; }
    qreal headerHeight() const { return big_ ? 36 : 28; }
    // The row under a point, or -1.
    int rowAt(const QPointF& pos) const;
    QRectF rowRect(int index) const;
    QRectF deleteRect(int index) const;
    int hoveredRow() const { return hoverRow_; }
    // Opens the rename dialog of a chat; public so the context menu and tests share it.
    void rename(const ChatMeta& chat);
    // The rename dialog of chat `id` over `host`, open and not waited for: its
    // answer renames the chat through the store, whatever became of the list.
    static QDialog* openRenameDialog(Store& store, QWidget* host, const QString& id);

    // The keyboard's place: -1 the header, else a row.
    int keyRow() const { return keyRow_; }
    int rowCount() const;
    // What the header and the rows say, and whether a row is the open chat.
    QString rowTitle(int index) const;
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
    bool active(const ChatMeta& chat) const;
    void setHover(int row, bool onDelete);
    void moveKey(int row);
    void paintFocus(QPainter& p) const;

    Store& store_;
    bool big_;
    int hoverRow_ = -1;
    bool hoverDelete_ = false;
    int pressRow_ = -1;
    int keyRow_ = -1;
    bool keyboardFocus_ = false;
    Anim open_;
    Anim rowHover_{this, 0};
};

}  // namespace tavlen
