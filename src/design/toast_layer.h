#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "model/toast.h"
#include "design/anim.h"

namespace tavlen {

// The notice at the bottom of the window: shows a toast as a card of
// at most 380 pixels, 24 above the bottom edge, which rises in while fading
// in and sinks out while fading out. A new notice is a new card: the old one
// keeps leaving while the new one enters. A click on the card clears the
// notice; everywhere else clicks reach the window below, since the layer
// itself is transparent to the mouse and only a small hit area sits over the
// card.
//
// The window shell makes it a child of the root widget, above the pages and
// below the confirm layer; it follows the size of its parent by itself. A
// screen reader finds it as an alert named by the notice, and only while a
// card shows.
class ToastLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMaxWidth = 380, kBottom = 24, kSide = 16;
    static constexpr qreal kPadX = 16, kPadY = 12, kGap = 10, kLineGap = 2;
    static constexpr qreal kIcon = 18, kTextFont = 13.5, kDetailFont = 12.5;
    static constexpr qreal kRadius = 14;
    static constexpr qreal kShadowOpacity = 0.25, kShadowBlur = 18, kShadowY = 10;
    static constexpr double kEnter = 0.4, kDismiss = 0.3;
    // The most lines of the main text and of the detail: either may carry
    // another party's words, which are cut there with an ellipsis.
    static constexpr int kTextLines = 3, kDetailLines = 5;

    explicit ToastLayer(QWidget* parent);
    ~ToastLayer() override;

    // Shows `t` (or clears); the owner calls it as its toast changes.
    void show(const std::optional<Toast>& t);
    // Geometry of the current card, in layer coordinates (empty when none).
    QRectF cardRect() const;
    QRectF cardRectFor(const Toast& t) const;
    int cardsOnScreen() const { return int(cards_.size()); }
    QWidget* hitArea() const { return hit_; }

Q_SIGNALS:
    // The card was clicked: the owner clears its toast (and calls show).
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    // The lines a card's texts take at the width they were laid out at;
    // laid out again only when the width changes.
    struct Lines {
        qreal width = -1;
        int text = 0, detail = 0;
    };
    struct Card {
        Toast toast;
        std::unique_ptr<Anim> shown;  // 0 out of view … 1 in place
        bool leaving = false;
        mutable Lines lines;
    };
    Lines linesFor(const Toast& t, qreal textWidth) const;
    QRectF rectFor(const Lines& lines) const;
    QRectF cardRectOf(const Card& c) const;
    void clicked();
    void syncHit();
    // With no card left, the layer leaves the screen and the reader's view.
    void hideWhenEmpty();
    // Names the alert after the shown card's title and detail.
    void nameAfterCard();
    void restack();
    void paintCard(QPainter& p, const Card& c);
    qreal cardWidth() const;

    std::vector<Card> cards_;
    QWidget* hit_;
    bool clickedClear_ = false;
    bool restacking_ = false;
    // A notice came while the layer was off screen: told when it shows.
    bool announceDue_ = false;
};

}  // namespace tavlen
