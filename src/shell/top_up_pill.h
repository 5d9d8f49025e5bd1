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
};

}  // namespace tavlen
