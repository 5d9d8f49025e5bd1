#pragma once
#include <QAbstractButton>
#include <functional>
#include <optional>

#include "design/anim.h"
#include "design/ph.h"
#include "design/press_style.h"
#include "design/t.h"

namespace tavlen {

// A small painted button whose look the caller describes: a capsule (or no
// chrome at all) with an optional leading and trailing icon and one line of
// text. It has the platform button role with its text as name, takes the
// keyboard focus with Tab, shows a focus ring, answers Space and Return, and
// shrinks while pressed. `action` runs once per completed click; it is
// copied before it runs, so it may delete the button.
class CapsuleButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        qreal height = 32;
        qreal padX = 14;
        qreal gap = 6;
        qreal fontSize = 13;
        QFont::Weight weight = QFont::Normal;
        Color text = T::fg;
        std::optional<Color> fill;    // none: no background
        std::optional<Color> stroke;  // a 1-pixel border inside the edge
        std::optional<Ph> leading;
        std::optional<Ph> trailing;
        qreal iconSize = 14;
        PhWeight iconWeight = PhWeight::regular;
    };

    CapsuleButton(const QString& text, const Look& look, std::function<void()> action, QWidget* parent = nullptr);
    const Look& look() const { return look_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void fire();

    Look look_;
    std::function<void()> action_;
    PressStyle press_;
};

}  // namespace tavlen
