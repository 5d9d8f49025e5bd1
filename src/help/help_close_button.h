#pragma once
#include "design/shell_button.h"

namespace tavlen {

// The help card's close button: a cross and "Закрыть" on a faint capsule.
class HelpCloseButton : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 32, kPadLeading = 10, kPadTrailing = 12, kGap = 6;
    static constexpr qreal kIcon = 14, kFont = 12.5;  // Inter Medium
    static constexpr qreal kFill = 0.07;

    explicit HelpCloseButton(std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    QPainterPath focusRingPath() const override;
};

}  // namespace tavlen
