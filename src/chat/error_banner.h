#pragma once
#include <QWidget>

namespace tavlen {

class Store;
class ShellButton;

// The chat's error line: the warning icon, the text of Store::error as it
// is, a "Пополнить" button when the text speaks of tokens, and a dismiss
// button. Hidden while there is no error, so it takes no room. (A chat that
// failed to load is offered again by the composer, which says why it
// waits.)
class ErrorBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kPadX = 16, kPadY = 12, kGap = 10;
    static constexpr qreal kIcon = 16, kIconTop = 1, kText = 13, kDismiss = 14;
    static constexpr qreal kRadius = 16;
    // The most lines of the text: another party's words past them are cut
    // with an ellipsis.
    static constexpr int kLines = 6;

    explicit ErrorBanner(Store& store, QWidget* parent = nullptr);

    // Whether the text offers the top-up sheet.
    static bool offersTopUp(const QString& text);
    QString text() const;
    ShellButton* topUpButton() const { return topUp_; }
    ShellButton* dismissButton() const { return dismiss_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void sync();
    QRectF textRect(int width) const;
    qreal trailingWidth() const;

    Store& store_;
    ShellButton* topUp_;
    ShellButton* dismiss_;
};

}  // namespace tavlen
