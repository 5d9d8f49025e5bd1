#pragma once
#include <QWidget>
#include <functional>

#include "design/anim.h"
#include "design/press_style.h"

namespace tavlen {

// The common ground of the shell's painted buttons: a hover value eased on
// the pointer's enter and exit, the press scale, the tooltip, keyboard
// activation and one action per completed click. Subclasses paint the face.
class ShellButton : public QWidget {
    Q_OBJECT
public:
    ShellButton(qreal pressScale, double hoverSeconds, QWidget* parent = nullptr);

    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // Runs the action as a click does.
    void click();
    // 0…1, eased; `hovered()` is the flag itself.
    qreal hover() const { return hover_.value(); }
    bool hovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    // Applies the press scale about the widget's centre.
    void applyPress(QPainter& p) const { press_.apply(p, QRectF(rect())); }

private:
    double hoverSeconds_;
    std::function<void()> action_;
    PressStyle press_;
    Anim hover_{this, 0};
    bool hovered_ = false;
};

}  // namespace tavlen
