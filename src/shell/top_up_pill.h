#pragma once
#include <QWidget>

namespace tavlen {

class Store;
class ShellButton;

// The balance of the key in use and the top-up button in one capsule.
class TopUpPill : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kCompact = 640;
    explicit TopUpPill(Store& store, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Short of room (the bar's title would be cut), the top-up button gives
    // up its word for the round plus it has in a narrow window.
    void setTight(bool tight);
    bool tight() const { return tight_; }
    // The size it asks for with the word on its top-up button or without.
    QSize hintFor(bool tight) const;
    ShellButton* balanceButton() const { return balance_; }
    ShellButton* topUpButton() const { return topUp_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent*) override;

private:
    bool compact() const;
    void relayout();

    Store& store_;
    ShellButton* balance_;
    ShellButton* topUp_;
    bool tight_ = false;
};

}  // namespace tavlen
