#pragma once
#include <QWidget>

namespace tavlen {

class Store;
class Menus;
class IconButton;
class TopUpPill;
class ShellButton;
class TavlenFace;

// The strip at the top of the page column: the page mark (or, in a narrow
// window, the menu button) with the page title, then the balance pill and
// the help toggle.
class TopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    TopBar(Store& store, Menus& menus, QWidget* parent = nullptr);
    void setSidebarHidden(bool hidden);
    bool sidebarHidden() const { return sidebarHidden_; }
    IconButton* menuButton() const { return menu_; }
    ShellButton* helpButton() const { return help_; }
    TopUpPill* pill() const { return pill_; }
    // The page's title as a reader finds it: a heading over the painted one.
    QWidget* heading() const { return heading_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent*) override;

private:
    void relayout();
    qreal width_() const;

    Store& store_;
    bool sidebarHidden_ = false;
    IconButton* menu_;
    TopUpPill* pill_;
    ShellButton* help_;
    TavlenFace* face_;
    QWidget* heading_ = nullptr;
    QRectF mark_, title_;
};

}  // namespace tavlen
