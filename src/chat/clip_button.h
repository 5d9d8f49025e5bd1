#pragma once
#include <functional>

#include "design/shell_button.h"

namespace tavlen {

class Store;

// The paperclip at the start of the composer's toolbar: a click asks the
// composer to open its file importer. While an answer runs it is dimmed and
// does not react.
class ClipButton : public ShellButton {
    Q_OBJECT
public:
    static constexpr qreal kNarrowSide = 40, kWideSide = 32;
    static constexpr qreal kNarrowIcon = 18, kWideIcon = 16;
    static constexpr qreal kRadius = 10;
    static constexpr qreal kPressScale = 0.97;
    static constexpr double kHoverSeconds = 0.2;
    static constexpr qreal kRunningOpacity = 0.4;

    // `importing` is the composer's way of opening its importer.
    ClipButton(Store& store, bool quiet, std::function<void()> importing, QWidget* parent = nullptr);

    bool quiet() const { return quiet_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent*) override;

private:
    Store& store_;
    bool quiet_;
    std::function<void()> importing_;
};

}  // namespace tavlen
