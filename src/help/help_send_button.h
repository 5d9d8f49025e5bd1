#pragma once
#include "design/shell_button.h"

namespace tavlen {

// The help composer's send button: a small rounded square with an arrow,
// red when there is something to send, a grey wash and disabled otherwise.
// Its red shadow spreads past its edge, so the composer paints it beneath.
class HelpSendButton : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kSide = 32, kRadius = 8, kGlyph = 16;
    static constexpr qreal kIdleFill = 0.08;
    static constexpr qreal kShadowBlur = 8, kShadowDrop = 5, kShadowOpacity = 0.5;

    explicit HelpSendButton(std::function<void()> send, QWidget* parent = nullptr);
    void setReady(bool ready);
    bool ready() const { return ready_; }
    QSize sizeHint() const override { return QSize(int(kSide), int(kSide)); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool ready_ = false;
};

}  // namespace tavlen
