#pragma once
#include "design/shell_button.h"

#include "design/anim.h"
#include "design/press_style.h"

namespace tavlen {

// The round-cornered "to the end" button over the transcript: shown while
// the reader is far from the end, it grows from 90 % while fading in and
// shrinks while fading out, over 0.3 s.
class TranscriptJumpButton : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kSide = 36;
    static constexpr qreal kRadius = 10;
    static constexpr qreal kIconSize = 16;
    static constexpr qreal kBottomGap = 12;
    static constexpr double kFade = 0.3;
    static constexpr qreal kHiddenScale = 0.9;

    explicit TranscriptJumpButton(QWidget* parent = nullptr);

    // Shows or hides the button with its fade.
    void setShown(bool on);
    bool shown() const { return shown_; }
    // The fade's progress: 0 hidden, 1 shown.
    qreal progress() const { return fade_.value(); }
    // The shadow's room around the 36-point square.
    static int margin();

protected:
    void paintEvent(QPaintEvent*) override;
    // Only the square answers, not the shadow's room around it.
    bool hitButton(const QPoint& pos) const override { return face().contains(QPointF(pos)); }
    QPainterPath focusRingPath() const override;

private:
    QRectF face() const;
    bool shown_ = false;
    Anim fade_;
};

}  // namespace tavlen
