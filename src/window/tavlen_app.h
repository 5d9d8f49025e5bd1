#pragma once
#include <QMainWindow>
#include <QSizeF>
#include <memory>

class QAction;

namespace tavlen {

class AppRoot;
class Store;

// The program's one window and what surrounds it: the menu commands, the
// start-up task and the refresh each time the application becomes active.
class TavlenApp : public QMainWindow {
    Q_OBJECT
public:
    // The window's default size: TAVLEN_SIZE as width "x" height, else 1180 by 780.
    static QSizeF size();
    // The rule behind size(), for any text.
    static QSizeF sizeFrom(const QString& text);
    static constexpr int kMinWidth = 400;
    static constexpr int kMinHeight = 520;

    explicit TavlenApp(Store& store, QWidget* parent = nullptr);

    // Runs the start-up once the window is shown.
    void start();
    QAction* sidebarAction() const { return sidebarAction_; }
    AppRoot* root() const { return root_; }

private:
    void buildMenus();

    Store& store_;
    QAction* sidebarAction_ = nullptr;
    AppRoot* root_ = nullptr;
};

}  // namespace tavlen
