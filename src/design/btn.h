#pragma once
#include <functional>
#include <optional>

#include "design/anim.h"
#include "design/ph.h"
#include "design/shell_button.h"

namespace tavlen {

// The five looks of the push button.
enum class BtnKind { primary, outline, ghost, subtle, danger };

// The window's push button: a capsule with a title, optional leading and
// trailing icons, five looks, three sizes, a busy state with a spinner, a
// dimmed disabled state and an option to fill the width it is offered. One
// painted widget: hover colours fade over 0.15 s and a press shrinks the
// drawing to 97 %. `action` runs once per completed click (the `clicked`
// signal fires as well). Its title is its accessible name.
class Btn : public ShellButton {
    Q_OBJECT
public:
    // Heights of the capsule.
    static constexpr qreal kHeightLarge = 44, kHeightSmall = 32, kHeight = 36;
    // Padding left and right of the content.
    static constexpr qreal kPadLarge = 24, kPadSmall = 14, kPad = 16;
    // Title sizes (Inter Medium).
    static constexpr qreal kFontLarge = 14, kFontSmall = 12.5, kFont = 13;
    // Icon sizes; a large button that is also small takes the small icon.
    static constexpr qreal kIconLarge = 16, kIconSmall = 14, kIcon = 16;
    static constexpr qreal kGap = 6;
    static constexpr qreal kDisabledOpacity = 0.4;
    static constexpr double kHoverDuration = 0.15;
    static constexpr qreal kPressScale = 0.97;

    explicit Btn(const QString& title = {}, BtnKind kind = BtnKind::primary, QWidget* parent = nullptr);

    void setTitle(const QString& t);
    QString title() const { return title_; }
    void setIcon(std::optional<Ph> icon);
    void setTrailingIcon(std::optional<Ph> icon);
    void setKind(BtnKind k);
    BtnKind kind() const { return kind_; }
    void setSmall(bool on);
    void setLarge(bool on);
    void setBusy(bool on);
    bool busy() const { return busy_; }
    // The dimmed state (shadows QWidget::setDisabled on purpose: a disabled
    // button still follows the pointer's hover, only dimmed).
    void setDisabled(bool on);
    bool disabled() const { return disabled_; }
    void setFull(bool on);

    // Resolved sizes for the current flags.
    qreal capsuleHeight() const;
    qreal padding() const;
    qreal titleSize() const;
    qreal iconSize() const;
    // Resolved colours for the current kind and hover state (h = 0..1).
    QColor contentColor(qreal h) const;
    QColor fillColor(qreal h) const;
    QColor strokeColor(qreal h) const;
    qreal pressScale() const { return pressNow(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    QPainterPath focusRingPath() const override;

private:
    void syncEnabled();

    QString title_;
    std::optional<Ph> icon_, trailing_;
    BtnKind kind_;
    bool small_ = false, large_ = false, busy_ = false, disabled_ = false, full_ = false;
    FrameTicker spin_;
};

}  // namespace tavlen
