#pragma once
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "design/anim.h"

namespace tavlen {

class Store;
class Menus;

// What the window shows: the face while the start-up runs, the sign-in view
// when nobody is signed in, the shell once somebody is. A change of phase
// cross-fades and closes any open pop-up menu at once.
class AppRoot : public QWidget {
    Q_OBJECT
public:
    AppRoot(Store& store, QWidget* parent = nullptr);
    Menus& menus() const { return *menus_; }
    QWidget* content() const { return content_; }
    // True when the phase's view stands alone, with no cross-fade running.
    bool settled() const { return leaving_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void showPhase();
    // Fades the content in over `leaving_`, the picture of what it replaces.
    void crossFade(double seconds);

    Store& store_;
    Menus* menus_;
    QPointer<QWidget> content_;
    QPixmap leaving_;
    // Whether a frame of the window reached the screen: before that a change
    // of phase has nothing to fade from.
    bool painted_ = false;
    Anim fade_{this, 1};
};

}  // namespace tavlen
