#pragma once
#include <functional>
#include <optional>

#include "design/anim.h"
#include "design/ph.h"
#include "design/press_style.h"
#include "design/shell_button.h"
#include "design/t.h"

namespace tavlen {

// A small painted button whose look the caller describes: a capsule (or no
// chrome at all) with an optional leading and trailing icon and one line of
// text. On the shared button base: its text is its accessible name, it takes
// the keyboard focus with Tab and shows a focus ring, answers Space and
// Return, and shrinks while pressed; the action runs once per click.
class CapsuleButton : public ShellButton {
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
        std::optional<Color> iconColor;  // none: the text's colour
    };

    CapsuleButton(const QString& text, const Look& look, std::function<void()> action, QWidget* parent = nullptr);
    const Look& look() const { return look_; }
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    Look look_;
};

}  // namespace tavlen
