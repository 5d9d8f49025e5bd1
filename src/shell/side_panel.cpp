#include "shell/side_panel.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "design/anim.h"
#include "design/theme.h"
#include "design/faint.h"
#include "design/shell_button.h"
#include "shell/rail.h"
#include "shell/sidebar_content.h"
#include "state/store.h"

namespace tavlen {

void paintSidePanelBackground(QPainter& p, const QRectF& r) {
    p.fillRect(r, T::bg());
    if (Theme::dark()) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(255, 255, 255, int(255 * 0.045)));
        g.setColorAt(1, QColor(255, 255, 255, int(255 * 0.025)));
        p.fillRect(r, g);
    } else {
        p.fillRect(r, T::sidepanel());
    }
}

// The 8-point strip over the panel's right edge: hover shows the bar and the
// resize cursor, a drag sets the width, a double-click resets it.
// The keyboard resizes nothing here (the sidebar command hides the panel),
// so the handle takes no Tab stop.
class SidePanelHandle : public ShellButton {
public:
    explicit SidePanelHandle(SidePanel* panel) : ShellButton(1, 0, panel->parentWidget()), panel_(panel) {
        setCursor(Qt::SizeHorCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
        // A reader has no "grip": it meets the edge between the panel and
        // the page as a named separator instead of an unknown object.
        setAccessibleRole(QAccessible::Separator);
        setAccessibleName(QStringLiteral("Граница боковой панели"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!panel_->hoverHandle_ && !panel_->dragging()) return;
        QPainter p(this);
        p.fillRect(QRectF(3, 0, 2, height()), faint(0.12));
    }
    void enterEvent(QEnterEvent* e) override {
        panel_->hoverHandle_ = true;
        ShellButton::enterEvent(e);
    }
    void leaveEvent(QEvent* e) override {
        panel_->hoverHandle_ = false;
        ShellButton::leaveEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) panel_->dragOrigin_ = e->globalPosition().x();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton)) return;
        const qreal travel = e->globalPosition().x() - panel_->dragOrigin_;
        if (!panel_->dragStart_ && std::abs(travel) < 1) return;
        if (!panel_->dragStart_) panel_->dragStart_ = panel_->store_.sidebarWidth();
        panel_->store_.setSidebarWidth(SidePanel::dragWidth(panel_->dragStart_, travel));
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        panel_->dragStart_.reset();
        update();
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        panel_->dragStart_.reset();
        panel_->store_.setSidebarWidth(SidePanel::kDefault);
    }

private:
    SidePanel* panel_;
};

SidePanel::SidePanel(Store& store, Menus& menus, QWidget* parent) : QWidget(parent), store_(store), menus_(menus) {
    handle_ = new SidePanelHandle(this);
    connect(&store_, &Store::sidebarOpenChanged, this, &SidePanel::sync);
    sync();
}

// The handle lives beside the panel, over the page's edge.
SidePanel::~SidePanel() {
    delete handle_.data();
}

qreal SidePanel::widthFor(const Store& store) {
    return store.sidebarOpen() ? store.sidebarWidth() : kRail;
}

qreal SidePanel::dragWidth(std::optional<qreal> start, qreal travel) {
    return std::min(std::max(start.value_or(kDefault) + travel, kMin), kMax);
}

void SidePanel::sync() {
    // The column narrows with the sidebar still in it and the rail comes once
    // the column is the rail's: a rail in a wider column would stand beside
    // an empty band. Opening needs no wait, the sidebar fills any column.
    railDue_ = !store_.sidebarOpen() && sidebar_ && width() > kRail;
    if (!railDue_) showPart(store_.sidebarOpen());
    resizeEvent(nullptr);
}

void SidePanel::showPart(bool sidebar) {
    // The toggle that was pressed goes with the part it belonged to; its
    // counterpart in the part that comes takes the focus before the old part
    // hides, so the focus never passes through anything a reader would speak.
    QWidget* f = QApplication::focusWidget();
    const bool hadFocus = f && isAncestorOf(f);
    const bool keyboard = hadFocus && qobject_cast<ShellButton*>(f) && static_cast<ShellButton*>(f)->focusRingShown();
    QPointer<QWidget> old;
    if (sidebar) {
        old = rail_.data();
        rail_ = nullptr;
        if (!sidebar_) {
            sidebar_ = new SidebarContent(store_, menus_, false, this);
            sidebar_->show();
        }
    } else {
        old = sidebar_.data();
        sidebar_ = nullptr;
        if (!rail_) {
            rail_ = new Rail(store_, menus_, this);
            rail_->show();
        }
    }
    resizeEvent(nullptr);
    if (hadFocus && old) {
        const QString toggle = sidebar ? QStringLiteral("Скрыть меню") : QStringLiteral("Показать меню");
        QWidget* part = sidebar_ ? static_cast<QWidget*>(sidebar_.data()) : static_cast<QWidget*>(rail_.data());
        ShellButton* to = nullptr;
        for (ShellButton* b : part->findChildren<ShellButton*>())
            if (b->accessibleName() == toggle) to = b;
        if (to)
            to->setFocus(keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
    if (old && old != sidebar_ && old != rail_) {
        old->hide();
        old->deleteLater();
    }
}

void SidePanel::moveEvent(QMoveEvent*) {
    // The handle rides along while the panel moves in or out.
    if (handle_) handle_->setGeometry(QRectF(geometry().right() + 1 - kHandle / 2, y(), kHandle, height()).toRect());
}

void SidePanel::resizeEvent(QResizeEvent*) {
    if (railDue_ && width() <= kRail) {
        railDue_ = false;
        showPart(false);
    }
    // The content keeps its own width while the panel's width animates; the
    // panel clips it.
    if (sidebar_) sidebar_->setGeometry(0, 0, int(std::max(width(), int(store_.sidebarWidth()))), height());
    if (rail_) rail_->setGeometry(0, 0, int(kRail), height());
    handle_->setVisible(sidebar_ && store_.sidebarOpen());
    // Its place in the stack is the shell's to give (over the panel and the
    // top bar, under the overlays): raised here, it would cover an open sheet.
    handle_->setGeometry(QRectF(geometry().right() + 1 - kHandle / 2, y(), kHandle, height()).toRect());
}

void SidePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSidePanelBackground(p, rect());
    p.fillRect(QRectF(width() - 1, 0, 1, height()), T::line());
}

}  // namespace tavlen
