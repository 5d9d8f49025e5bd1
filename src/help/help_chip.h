#pragma once
#include <QString>
#include <functional>

#include "design/shell_button.h"

namespace tavlen {

// A starter question of the empty help conversation: a capsule that sends
// its text when pressed.
class HelpChip : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kFont = 12.5;  // Inter Medium
    static constexpr qreal kPadX = 14, kPadY = 6;
    static constexpr qreal kFill = 0.06, kHoverFill = 0.1;
    static constexpr qreal kTextOpacity = 0.8;

    HelpChip(const QString& text, std::function<void()> action, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
};

}  // namespace tavlen
