#pragma once
#include <QVBoxLayout>
#include <functional>

#include "design/shell_button.h"

namespace tavlen {

// The card of one extension: the caller's content stacked at the top-leading
// corner, 12 apart, at least 132 tall inside 16 of padding, on T.bg with
// 16-pixel corners. The border is brand red while the extension is on and
// a hairline otherwise, one step stronger while the pointer is over a card
// that can be clicked. Without an action the card is inert: its background
// takes no click and never lights up; controls inside it work as usual.
class CardShell : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kPad = 16, kMinInner = 132, kGap = 12, kRadius = 16;
    static constexpr qreal kPressScale = 0.985, kActiveRest = 0.7;
    static constexpr double kHoverDuration = 0.15;

    CardShell(bool active, std::function<void()> action, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return col_; }
    void setActive(bool on);
    bool active() const { return active_; }
    bool clickable() const { return bool(action_); }
    // The border colour now.
    QColor borderColor() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override { return action_ && rect().contains(pos); }
    QPainterPath focusRingPath() const override;

private:
    bool active_;
    std::function<void()> action_;
    QVBoxLayout* col_;
};

}  // namespace tavlen
