#pragma once
#include <QPointer>
#include <QWidget>
#include <deque>
#include <optional>

#include "design/anim.h"

namespace tavlen {

class Store;
class Menus;
class SidebarContent;

// The sidebar of a narrow window: a panel that slides in from the left over
// a dimming scrim and slides out on a click on the scrim, a swipe left or
// Escape. It is a layer like a dialog: the focus goes into it as it shows,
// Tab stays inside, and the focus goes back to the control it was opened
// from as it starts to go, however it goes.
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
    // The control the focus goes back to as the sheet goes.
    QWidget* opener() const { return before_; }
    void setOpener(QWidget* w) { before_ = w; }
    SidebarContent* content() const { return content_; }
    ~MenuSheet() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void showEvent(QShowEvent*) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    // Gives the focus back to the opener when it is inside the sheet (or
    // nowhere), then takes the rows out of Tab's reach while the panel goes.
    void release();
    // Notes where the pointer was at an event's time during a drag.
    void remember(quint64 ms, qreal x);
    // Points per millisecond the drag moved at over its last movements; 0
    // when the pointer rested before the release.
    qreal endSpeed() const;

    Store& store_;
    qreal width_;
    SidebarContent* content_;
    Anim shown_{this, 0};
    qreal drag_ = 0;
    std::optional<QPointF> dragFrom_;
    struct Sample {
        quint64 ms;
        qreal x;
    };
    std::deque<Sample> track_;
    bool dragging_ = false;
    bool closing_ = false;
    bool appeared_ = false;
    QPointer<QWidget> before_;
};

}  // namespace tavlen
