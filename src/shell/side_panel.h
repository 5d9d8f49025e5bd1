#pragma once
#include <QPointer>
#include <QWidget>
#include <optional>

#include "shell/rail.h"
#include "shell/sidebar_content.h"

namespace tavlen {

class Store;
class Menus;

// The background of the side panel and of the narrow-window menu sheet.
void paintSidePanelBackground(QPainter& p, const QRectF& r);

// The column at the leading edge of a wide window: the sidebar at the width
// the user drags its right edge to, or the icon rail when the sidebar is
// collapsed.
class SidePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRail = 60;
    static constexpr qreal kMin = 220;
    static constexpr qreal kMax = 400;
    static constexpr qreal kDefault = 256;
    static constexpr qreal kHandle = 8;

    SidePanel(Store& store, Menus& menus, QWidget* parent = nullptr);
    ~SidePanel() override;
    // The width the panel takes for the store's state.
    static qreal widthFor(const Store& store);
    // The width a drag gives, from the width at its start and its travel.
    static qreal dragWidth(std::optional<qreal> start, qreal travel);

    bool dragging() const { return dragStart_.has_value(); }
    bool handleHovered() const { return hoverHandle_; }
    SidebarContent* sidebar() const { return sidebar_; }
    Rail* rail() const { return rail_; }
    QWidget* handle() const { return handle_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;

private:
    friend class SidePanelHandle;
    void sync();
    // Shows the sidebar, or the rail, in place of the other.
    void showPart(bool sidebar);

    Store& store_;
    Menus& menus_;
    QPointer<SidebarContent> sidebar_;
    QPointer<Rail> rail_;
    QPointer<QWidget> handle_;
    std::optional<qreal> dragStart_;
    qreal dragOrigin_ = 0;
    bool hoverHandle_ = false;
    // Collapsed while the column is still wider than the rail.
    bool railDue_ = false;
};

}  // namespace tavlen
