#pragma once
#include <functional>

#include "design/shell_button.h"

namespace tavlen {

// A selectable card of the connect guide: the caller's row painted inside
// 12 points of padding left and right and 10 above and below, on a rounded
// box filled with the foreground tint at 6 % when selected, 3 % under the
// pointer and the window background otherwise, with a border in the
// foreground at 60 %, T.line2 or T.line. Hover fades over 0.15 s; a press
// shrinks the drawing to 98.5 %. The action runs once per click, Space or
// Return; the card changes nothing but its own hover.
class PickCard : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kPadX = 12, kPadY = 10, kRadius = 12, kPressScale = 0.985;
    static constexpr double kHover = 0.15;
    using Paint = std::function<void(QPainter&, const QRectF&)>;

    // `contentHeight` is the height of the row; `paint` draws it into the
    // content rectangle; `name` is what a screen reader says.
    PickCard(bool on, qreal contentHeight, Paint paint, const QString& name, QWidget* parent = nullptr);

    // A row whose height follows its width (texts that wrap): `height`
    // gives the row's height for a content width.
    void setContentHeight(std::function<qreal(qreal)> height);
    // The least width of the row (its longest word must fit).
    void setMinimumContentWidth(qreal width);

    bool on() const { return on_; }
    void setOn(bool on);
    // The resolved fill and border for the current state.
    QColor fill() const;
    QColor border() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return bool(heightFor_); }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool on_;
    qreal contentHeight_;
    std::function<qreal(qreal)> heightFor_;
    qreal minContent_ = 0;
    Paint paint_;
};

}  // namespace tavlen
