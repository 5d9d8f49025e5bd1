#pragma once
#include <QAbstractButton>
#include <functional>

#include "design/anim.h"
#include "design/press_style.h"

namespace tavlen {

// A selectable card of the connect guide: the caller's row painted inside
// 12 points of padding left and right and 10 above and below, on a rounded
// box filled with the foreground tint at 6 % when selected, 3 % under the
// pointer and the window background otherwise, with a border in the
// foreground at 60 %, T.line2 or T.line. Hover fades over 0.15 s; a press
// shrinks the drawing to 98.5 %. `action` runs once per click, Space or
// Return; the card changes nothing but its own hover.
class PickCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal kPadX = 12, kPadY = 10, kRadius = 12, kPressScale = 0.985;
    static constexpr double kHover = 0.15;
    using Paint = std::function<void(QPainter&, const QRectF&)>;

    // `contentHeight` is the height of the row; `paint` draws it into the
    // content rectangle; `name` is what a screen reader says.
    PickCard(bool on, qreal contentHeight, Paint paint, const QString& name, QWidget* parent = nullptr);

    bool on() const { return on_; }
    void setOn(bool on);
    bool hover() const { return hover_; }
    void setAction(std::function<void()> f) { action_ = std::move(f); }
    // The resolved fill and border for the current state (hover fade landed).
    QColor fill() const;
    QColor border() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void setHover(bool on);
    bool on_;
    bool hover_ = false;
    qreal contentHeight_;
    Paint paint_;
    std::function<void()> action_;
    Anim hoverAnim_;
    PressStyle press_;
};

}  // namespace tavlen
