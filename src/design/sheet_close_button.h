#pragma once
#include <functional>

#include "design/shell_button.h"

namespace tavlen {

// The close control of a sheet's header: a muted x in a square frame whose
// whole area takes the click. It has no wash of its own; a press shrinks it
// slightly, as every pressed control does.
class SheetCloseButton : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kSide = 32, kGlyph = 16, kPressScale = 0.97;

    explicit SheetCloseButton(std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace tavlen
