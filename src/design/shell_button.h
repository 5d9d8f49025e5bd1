#pragma once
#include <QAbstractButton>
#include <QAccessible>
#include <QPainterPath>
#include <functional>
#include <optional>

#include "design/anim.h"
#include "design/focus_ring.h"
#include "design/press_style.h"

namespace tavlen {

// The one base of every painted button, chip, row and handle: a hover value
// eased on the pointer's enter and exit, the press scale while the button is
// held down, one action per completed click, activation with Space and
// Return, and what assistive technology needs: a role, a name, its states and
// the press action (see ButtonAccessible). A ring drawn over the face (in
// two tones, so it shows on any fill) shows keyboard focus only; a mouse never brings it up. Subclasses paint the face.
class ShellButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal kFocusRingWidth = FocusRing::kWidth;

    ShellButton(qreal pressScale, double hoverSeconds, QWidget* parent = nullptr);

    void setAction(std::function<void()> action) { action_ = std::move(action); }
    // 0…1, eased; `hovered()` is the flag itself.
    qreal hover() const { return hover_.value(); }
    bool hovered() const { return hovered_; }
    // The press scale at this point of its ease (1 at rest).
    qreal pressNow() const { return press_.current(); }

    // What a screen reader is told. The name is the accessible name, else
    // the tooltip; a checked state makes a toggle of the button.
    void setAccessibleRole(QAccessible::Role role) { role_ = role; }
    QAccessible::Role accessibleRole() const { return role_; }
    void setAccessibleChecked(std::optional<bool> checked) { checked_ = checked; }
    virtual std::optional<bool> accessibleChecked() const { return checked_; }
    // Set for controls that open something (a menu): whether it is open now.
    virtual std::optional<bool> accessibleExpanded() const { return std::nullopt; }

    // True while the focus came from the keyboard and the ring is drawn.
    bool focusRingShown() const { return hasFocus() && keyboardFocus_; }

    // While the request a button started runs, the button waits: it keeps
    // the focus it has (disabling it would send the focus off through the
    // window), looks dimmed, tells a reader it is busy and unavailable, and
    // ignores presses, Space and Return, so nothing is sent twice. Keep
    // setEnabled(false) for a button that truly cannot act.
    void setPending(bool on);
    bool pending() const { return pending_; }
    // Whether the face is drawn dimmed: disabled or waiting.
    bool dimmed() const { return pending_ || !isEnabled(); }
    static constexpr qreal kDimmedOpacity = 0.4;

protected:
    bool event(QEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;
    // Applies the press scale about the widget's centre.
    void applyPress(QPainter& p) const { press_.apply(p, QRectF(rect())); }
    void applyPress(QPainter& p, const QRectF& r) const { press_.apply(p, r); }
    // The outline the focus ring follows; a rounded rectangle inside the
    // widget by default.
    virtual QPainterPath focusRingPath() const;
    // Sets the hover at once or eased, as the subclass asks.
    void setHovered(bool on);

private:
    void syncPress();

    double hoverSeconds_;
    std::function<void()> action_;
    PressStyle press_;
    Anim hover_{this, 0};
    bool hovered_ = false;
    bool keyboardFocus_ = false;
    bool pending_ = false;
    QAccessible::Role role_ = QAccessible::Button;
    std::optional<bool> checked_;
};

}  // namespace tavlen
