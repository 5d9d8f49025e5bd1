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
    // Whether this start is the probe's run without a window: TAVLEN_PROBE
    // "1", except in demo mode (TAVLEN_DEMO "1" or "login"), which never
    // reaches the probe and so starts the window.
    static bool probeRunsHeadless();
    // The program's icon, the still face, as PNG bytes for the desktop entry.
    static QByteArray iconPng(int size = 256);
    // Brings the window to the front, as a second start of the program asks.
    void bringToFront();
    static constexpr int kMinWidth = 400;
    static constexpr int kMinHeight = 520;

    explicit TavlenApp(Store& store, QWidget* parent = nullptr);

    // Runs the start-up once the window is shown.
    void start();
    QAction* sidebarAction() const { return sidebarAction_; }
    AppRoot* root() const { return root_; }

protected:
    void showEvent(QShowEvent* event) override;
    // While a chat's save or a choice's write is still on its way, the
    // window stays: what is out is waited for (the store's wait and its
    // question past the limit), then the window closes by itself, unless
    // the service refused a choice meanwhile: its notice stays on screen.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();

    Store& store_;
    QAction* sidebarAction_ = nullptr;
    AppRoot* root_ = nullptr;
    bool firstFrameOut_ = false;
    // A close waits for what is still out; once it has ended, the close goes through.
    bool quitWaiting_ = false;
    bool quitSettled_ = false;
};

}  // namespace tavlen
