#pragma once
#include "design/shell_button.h"

namespace tavlen {

// The delete-account card's own button: a red outlined capsule, dimmed to
// 40 % and dead while disabled.
class DeleteAccountButton : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 36, kPadX = 16, kFont = 13, kStrokeOpacity = 0.4, kDisabledOpacity = 0.4;

    explicit DeleteAccountButton(const QString& title, QWidget* parent = nullptr);
    void setDimmed(bool on);
    bool dimmed() const { return dimmed_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    QPainterPath focusRingPath() const override;

private:
    QString title_;
    bool dimmed_ = false;
};

}  // namespace tavlen
