#pragma once
#include <functional>

#include "design/shell_button.h"

namespace tavlen {

// The quiet destructive button of the extension sheets: a trash icon and a
// short text in T.danger, 32 high with 12 of padding at the sides.
class DangerLink : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 32, kPadX = 12, kIcon = 14, kGap = 6, kFont = 12.5;
    static constexpr qreal kDisabledOpacity = 0.4;

    DangerLink(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
    void setDisabled(bool on);
    bool disabled() const { return disabled_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString title_;
    bool disabled_ = false;
};

}  // namespace tavlen
