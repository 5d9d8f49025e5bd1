#pragma once
#include <QTextLayout>

#include "chat/starter.h"
#include "design/anim.h"
#include "design/glyph_parts.h"
#include "design/kept_look.h"
#include "design/shell_button.h"

namespace tavlen {

// A compact starter above the composer: its title and icon on a glass
// capsule that lifts and casts a shadow while hovered.
class StarterChip : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kNarrowText = 14, kWideText = 12.5;
    static constexpr qreal kIcon = 14, kGap = 8;
    static constexpr qreal kNarrowLeft = 16, kNarrowRight = 14, kWideLeft = 14, kWideRight = 12;
    static constexpr qreal kNarrowHeight = 40, kWideHeight = 32;
    static constexpr qreal kLift = 2;
    static constexpr double kHoverSeconds = 0.42;

    StarterChip(const Starter& starter, std::function<void()> action, QWidget* parent = nullptr);
    const Starter& starter() const { return starter_; }
    // The capsule's height now (the widget keeps room above it for the lift).
    qreal faceHeight() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent*) override;

private:
    // Sets the font and lays the text out again when the breakpoint moved.
    void layOut(bool narrow);

    Starter starter_;
    Anim lift_{this, 0};
    KeptLook look_;
    // The text as laid out for the breakpoint it was laid out at.
    int laidNarrow_ = -1;
    QFont font_;
    qreal textWidth_ = 0, ascent_ = 0, descent_ = 0;
    QTextLayout layout_;
    GlyphParts glyphs_;
};

}  // namespace tavlen
