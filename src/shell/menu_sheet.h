#pragma once
#include <QWidget>
#include <optional>

#include "design/anim.h"

namespace tavlen {

class Store;
class Menus;
class SidebarContent;

// The sidebar of a narrow window: a panel that slides in from the left over
// a dimming scrim and slides out on a click on the scrim or a swipe left.
class MenuSheet : public QWidget {
    Q_OBJECT
public:
    MenuSheet(Store& store, Menus& menus, qreal width, QWidget* parent = nullptr);
    void setSheetWidth(qreal width);
    qreal sheetWidth() const { return width_; }
    bool closing() const { return closing_; }
    // Slides the panel out and clears the store's flag 0.3 s later.
    void close();
    // Slides the panel out and goes, when the store's flag was cleared
    // elsewhere ("Закрыть", a page pick, a new chat).
    void leave();
    QRectF panelRect() const;
    SidebarContent* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    Store& store_;
    qreal width_;
    SidebarContent* content_;
    Anim shown_{this, 0};
    qreal drag_ = 0;
    std::optional<QPointF> dragFrom_;
    qint64 dragStartMs_ = 0;
    bool dragging_ = false;
    bool closing_ = false;
};

}  // namespace tavlen
