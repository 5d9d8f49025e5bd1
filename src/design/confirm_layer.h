#pragma once
#include <QPointer>
#include <QWidget>
#include <optional>

#include "model/ask.h"
#include "design/anim.h"

namespace tavlen {

class Btn;
// The confirm dialog over a dimmed window: shows an ask as a card of at
// most 420 pixels with the title, an optional message, a ghost "Cancel"
// button and the confirming button (danger style when destructive). The card
// grows in from 96 % while fading in. A click on the backdrop, Cancel or
// Escape closes it; the confirming button (or Return) closes it first and then runs
// the request's action once. A click on the card's empty area does nothing.
//
// The window shell makes it a child of the root widget above the toast
// layer; it follows its parent's size and hides itself when nothing shows.
class AskLayer : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMaxWidth = 420, kMargin = 16, kPad = 24, kRadius = 16;
    static constexpr qreal kTitleFont = 16, kTitleTracking = -0.2;
    static constexpr qreal kMessageFont = 13.5, kMessageLineGap = 3, kMessageTop = 8;
    static constexpr qreal kButtonsTop = 20, kButtonGap = 8;
    static constexpr qreal kBackdrop = 0.45;
    static constexpr qreal kShadowOpacity = 0.30, kShadowBlur = 30, kShadowY = 16;
    static constexpr qreal kEnterScale = 0.96;
    static constexpr double kEnter = 0.3, kClose = 0.25;

    explicit AskLayer(QWidget* parent);

    // Shows `a` (or clears); the owner calls it as its ask changes.
    void show(const std::optional<Ask>& a);
    QRectF cardRect() const;
    // Both exist from the first confirm on.
    Btn* cancelButton() const { return cancel_; }
    Btn* confirmButton() const { return confirm_; }
    // The request the buttons act on.
    const std::optional<Ask>& shown() const { return ask_; }
    bool isOpen() const { return open_; }
    // The control the focus goes back to when the dialog closes.
    QWidget* opener() const { return before_; }
    void setOpener(QWidget* w) { before_ = w; }
    qreal progress() const { return shownAnim_.value(); }
    qreal cardProgress() const { return shownAnim_.value() * cardAnim_.value(); }

Q_SIGNALS:
    // Closed by Cancel, the backdrop, Escape or the confirming button (which
    // then runs the action): the owner clears its ask.
    void dismissed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    // Tab goes round the two buttons only while the dialog is open.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void close();
    void confirmNow();
    void makeButtons();
    void layoutButtons();
    qreal cardHeight(qreal w) const;
    // Whether the two buttons stand one above the other in a card whose
    // content is `inner` wide.
    bool buttonsStacked(qreal inner) const;
    QFont titleFont() const;

    std::optional<Ask> ask_;  // also kept while the card leaves
    bool open_ = false;
    bool pressedBackdrop_ = false;
    Anim shownAnim_;
    // The card's own entrance, played again when a new request replaces the
    // one shown while the backdrop stays.
    Anim cardAnim_;
    Btn* cancel_ = nullptr;
    Btn* confirm_ = nullptr;
    // The control the dialog was opened from (the one clicked, else the
    // focus); the focus goes back there.
    QPointer<QWidget> before_;
    void giveFocusBack();
};

}  // namespace tavlen
