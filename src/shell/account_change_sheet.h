#pragma once
#include <QWidget>

namespace tavlen {

class Store;
class Btn;
class PlainLabel;
class Spinner;
class TextBlock;

// What the window shows while its account changes (`Store::changing`): the
// card of a layer that dims the whole window and takes no dismissal, so
// that nothing of either account is clicked, typed or sent meanwhile. It
// says what is under way with a spinner; when the next account could not
// be read once the key was chosen, it says why and offers a retry. A
// reader hears it as the dialog the focus lands in.
class AccountChangeSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 400, kMinWidth = 280;
    static constexpr qreal kPad = 24;
    static constexpr qreal kTitleFont = 16, kTitleTracking = -0.2;
    static constexpr qreal kDetailTop = 10, kDetailFont = 13, kButtonTop = 18;

    explicit AccountChangeSheet(Store& store, QWidget* parent = nullptr);

    QString title() const;
    Btn* retryButton() const { return retry_; }
    // Shown once the wait for the saves is past its limit and its question
    // was put aside: asks it again.
    Btn* nowButton() const { return now_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();

    Store& store_;
    PlainLabel* title_;
    Spinner* spinner_;
    TextBlock* detail_;
    Btn* now_;
    Btn* retry_;
};

}  // namespace tavlen
