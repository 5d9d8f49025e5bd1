#pragma once
#include <QList>
#include <QMargins>
#include <QPainterPath>
#include <QWidget>

#include "chat/starter.h"
#include "design/anim.h"
#include "design/shell_button.h"
#include "design/solid_shape.h"

namespace tavlen {

class Store;

// One card of the panel under the composer: an icon tile, the title with an
// arrow that slides in on hover, and the description.
class StarterCard : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kPad = 16, kTile = 32, kTileRadius = 10, kTileIcon = 17, kGap = 12;
    static constexpr qreal kNarrowTitle = 15, kWideTitle = 13.5, kArrow = 14, kArrowGap = 4, kArrowShift = 4;
    static constexpr qreal kNarrowText = 13.5, kWideText = 12, kLineGap = 2, kTextGap = 2;
    static constexpr double kHoverSeconds = 0.2;

    StarterCard(const Starter& starter, std::function<void()> action, QWidget* parent = nullptr);
    const Starter& starter() const { return starter_; }
    // The card's height at a width, its description wrapped.
    int cardHeightForWidth(int w) const;
    // Where the panel's rounded outline runs, in this card's coordinates.
    void setClip(const QPainterPath& clip) { clip_ = clip; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Starter starter_;
    QPainterPath clip_;
    KeptShapePixels clipPixels_;
};

// The panel of the three cards: side by side from 640 points up, stacked
// below, with hairlines between them, on a rounded card with two shadows.
// The widget is larger than the panel by `outset()` so the shadows have room.
class StarterCards : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 16;

    explicit StarterCards(Store& store, QWidget* parent = nullptr);
    static QMargins outset();
    QRect panel() const;
    int panelHeightForWidth(int w) const;
    bool stacked() const;
    QList<StarterCard*> cards() const { return cards_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent*) override;

private:
    void place();

    QList<StarterCard*> cards_;
    KeptShapePixels panelPixels_;
};

}  // namespace tavlen
