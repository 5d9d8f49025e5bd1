#pragma once
#include <QWidget>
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
// click.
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

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    bool active(const ChatMeta& chat) const;
    void setHover(int row, bool onDelete);

    Store& store_;
    bool big_;
    int hoverRow_ = -1;
    bool hoverDelete_ = false;
    int pressRow_ = -1;
    Anim open_;
    Anim rowHover_{this, 0};
};

}  // namespace tavlen
