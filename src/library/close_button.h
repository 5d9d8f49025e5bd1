#pragma once
#include <functional>

#include "design/shell_button.h"

namespace tavlen {

// The small capsule "Закрыть" of the picture detail's and the studio's
// header rows: an x and the word on a faint capsule that deepens under the
// pointer at once, without a fade. Escape closes the same sheets through
// the sheet layer.
class CloseButton : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 32, kLead = 10, kTrail = 12, kGap = 6;
    static constexpr qreal kIcon = 14, kFont = 12.5;
    static constexpr qreal kRestFill = 0.08, kHoverFill = 0.14;

    explicit CloseButton(std::function<void()> action, QWidget* parent = nullptr);
    // The capsule's fill now: lighter on a dark appearance, darker on a light one.
    QColor fill() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace tavlen
