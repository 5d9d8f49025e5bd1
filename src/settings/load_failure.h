#pragma once
#include <QWidget>
#include <functional>

namespace tavlen {

class Btn;
class TextBlock;

// What a card shows in place of data it could not load: one muted line and
// a small "Try again" button that runs `retry`.
class LoadFailure : public QWidget {
public:
    static constexpr qreal kFont = 13, kGap = 8, kPadY = 6;

    LoadFailure(const QString& text, std::function<void()> retry, QWidget* parent = nullptr);
    Btn* retryButton() const { return retry_; }
    void setBusy(bool on);

private:
    TextBlock* text_;
    Btn* retry_;
};

}  // namespace tavlen
