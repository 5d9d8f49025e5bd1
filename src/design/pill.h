#pragma once
#include <functional>
#include <optional>

#include "design/anim.h"
#include "design/paint_log.h"
#include "design/ph.h"
#include "design/shell_button.h"

namespace tavlen {

// The small capsule toggle: a filter chip, a tab of a small tab bar, a
// choice among a few options. It shows an optional vendor logo and icon, a
// title and an optional count; active it is filled with T.fg, inactive a
// faint tint that deepens under the pointer. The caller decides `active`;
// a click calls `action`. One painted widget: hover fades over 0.15 s, a
// change of `active` over 0.25 s, and a press shrinks it to 96 %. To a
// screen reader it is what the caller makes it with `setAccessibleRole`: a
// check box (the default), a radio button of an either-or choice or a page
// tab of a tab bar, each checked (a tab selected) while active, or a plain
// button for an action, which has no state.
class Pill : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 32, kPadX = 14, kGap = 6;
    static constexpr qreal kLogo = 14, kIcon = 14;
    static constexpr qreal kFont = 13, kCountFont = 11.5;
    static constexpr qreal kRestTint = 0.06, kHoverTint = 0.10;
    static constexpr qreal kRestContent = 0.75;
    static constexpr qreal kActiveCountOpacity = 0.55;
    static constexpr qreal kShadowOpacity = 0.12;
    static constexpr double kHoverDuration = 0.15, kActiveDuration = 0.25;
    static constexpr qreal kPressScale = 0.96;

    Pill(const QString& title, std::optional<int> count, bool active, std::optional<Ph> icon,
         std::optional<QString> provider, bool grow, std::function<void()> action, QWidget* parent = nullptr);

    void setTitle(const QString& t);
    QString title() const { return title_; }
    void setCount(std::optional<int> c);
    void setActive(bool on);
    bool active() const { return active_; }
    void setGrow(bool on);
    // Lets the title end in an ellipsis when the pill is offered too little
    // (an outside name); a title is whole otherwise.
    void setTitleFit(TextFit fit);
    std::optional<bool> accessibleChecked() const override;

    // What one pill shows, for lists that paint many as one widget:
    // `hover` and `active` are the points of their fades (0 … 1).
    struct Look {
        QString title;
        std::optional<int> count;
        std::optional<Ph> icon;
        std::optional<QString> provider;
        qreal hover = 0;
        qreal active = 0;
        // A title is whole (the pill is made to fit it) unless the one who
        // shows it lets it be cut.
        TextFit fit = TextFit::whole;
    };
    // Draws a pill in `box` (kHeight tall), at the press scale `press`.
    static void paint(QPainter& p, const QRectF& box, const Look& look, qreal press = 1);
    // The width a pill wants for all of its title, and the width it keeps
    // when its title is cut to nothing.
    static qreal idealWidth(const QString& title, std::optional<int> count, bool icon, bool provider);
    static qreal fixedWidth(std::optional<int> count, bool icon, bool provider);

    // Colours at the current point of the hover and active fades.
    QColor contentColor() const;
    QColor fillColor() const;
    QColor countColor() const;
    // The count as drawn (decimal digits, no grouping).
    QString countText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    QPainterPath focusRingPath() const override;

private:
    Look look() const;

    QString title_;
    std::optional<int> count_;
    bool active_;
    std::optional<Ph> icon_;
    std::optional<QString> provider_;
    bool grow_;
    TextFit titleFit_ = TextFit::whole;
    Anim activeAnim_;
    mutable int ideal_ = -1;
};

}  // namespace tavlen
