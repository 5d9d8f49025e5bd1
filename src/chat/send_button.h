#pragma once
#include <functional>
#include <optional>
#include <utility>

#include "design/anim.h"
#include "design/shell_button.h"

namespace tavlen {

// The round button at the end of the composer's toolbar: it sends the
// draft, or, while an answer runs, stops it. It holds no chat state; the
// composer tells it whether an answer runs and whether sending is possible.
class SendButton : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kNarrowDiameter = 40, kWideDiameter = 36;
    static constexpr qreal kSendIcon = 20, kStopIcon = 14;
    static constexpr qreal kPressScale = 0.95;
    static constexpr double kHoverSeconds = 0.15;
    static constexpr double kEnabledSeconds = 0.2;

    // `stop` is what a press does while an answer runs.
    explicit SendButton(std::function<void()> stop, QWidget* parent = nullptr);

    void setRunning(bool running);
    void setSendEnabled(bool enabled);
    void setSend(std::function<void()> send) { send_ = std::move(send); }
    bool running() const { return running_; }
    bool sendEnabled() const { return enabled_; }
    qreal diameter() const;
    // The circle of the active send face in this button's coordinates and
    // the strength of its glow (0…1); none while it casts no glow.
    std::optional<std::pair<QRectF, qreal>> glow() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void glowChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent*) override;

private:
    void tap();
    void sync();

    std::function<void()> stop_;
    bool running_ = false;
    bool enabled_ = false;
    std::function<void()> send_;
    Anim on_{this, 0};
};

}  // namespace tavlen
